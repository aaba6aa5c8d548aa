#pragma once
// The Windows API for the few places that call it, always through this header: without NOMINMAX
// <windows.h> defines min and max as macros, which break std::numeric_limits<T>::min() and
// std::min under MSVC, and WIN32_LEAN_AND_MEAN leaves out what no caller here needs.

#include <QtGlobal>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
