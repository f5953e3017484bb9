#pragma once
// Host result codes: 0 is success, negative values are failures. Yes/no queries that
// answer with a result code answer 0 for yes.
#include <cstdint>

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);  // the user canceled

inline constexpr bool SUCCEEDED(HRESULT rc) { return rc >= 0; }
inline constexpr bool FAILED(HRESULT rc) { return rc < 0; }
