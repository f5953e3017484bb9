#pragma once
// One T for each thread, made on the thread's first Get and ended with the thread. It is
// reached through a thread_local pointer of trivial type: a thread_local object with a
// constructor or destructor costs an initialisation check and more on each use, and its
// users (the digits of number texts, the local zone's cache) are read for every node a walk
// compares.
#include <QtGlobal>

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

  static inline thread_local T* _pObject = nullptr;
};
