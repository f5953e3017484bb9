#pragma once
// One T for each thread, made on the thread's first Get and ended with the thread. It is
// reached through a thread_local pointer of trivial type: a thread_local object with a
// constructor or destructor costs an initialisation check and more on each use, and its
// users (the digits of number texts, the local zone's cache) are read for every node a walk
// compares.
#include <QtGlobal>

#if defined(__GNUC__) || defined(__clang__)
#define ZEM_PER_THREAD_MODEL __attribute__((tls_model("initial-exec")))
#else
#define ZEM_PER_THREAD_MODEL
#endif

template <class T>
class ZEMPerThread {
 public:
  static T& Get() {
    T* found = _pObject;
    return found ? *found : Make();
  }
  // Null before the thread's first Get, and once its T has ended.
  static T* Find() { return _pObject; }

 private:
  Q_NEVER_INLINE static T& Make() {
    struct Owner {
      T Object;
      ~Owner() { _pObject = nullptr; }
    };
    thread_local Owner owner;
    return *(_pObject = &owner.Object);
  }

  // The initial-exec model reads the pointer at a fixed offset from the thread's block, without
  // the call a shared library's thread_local costs otherwise: the host library is loaded with
  // the program (or by a module before any thread of its own), and eight bytes fit in the
  // room the C library keeps for such libraries.
  static inline thread_local T* _pObject ZEM_PER_THREAD_MODEL = nullptr;
};
