#pragma once
// The result codes of the shell and component calls the program keeps:
// negative values are failures, as the callers test them.

using HRESULT = long;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_ABORT = static_cast<HRESULT>(static_cast<int>(0x80004004u));
constexpr HRESULT E_FAIL = static_cast<HRESULT>(static_cast<int>(0x80004005u));

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
