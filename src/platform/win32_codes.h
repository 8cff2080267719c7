// Win32 constants that the portable core needs by value (it never includes
// <windows.h>): error codes, file attributes, message-box types and answers.
#pragma once

#include <cstdint>

namespace win32 {
// Compared directly with what the platform calls return, so each value must match the system's own
// code exactly.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidDrive = 15;
inline constexpr uint32_t kErrorNotSameDevice = 17;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorBadNetPath = 53;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameExcedRange = 206;
// Returned for a buffer too small for the result; FindKeyOrValue skips such a subkey instead of
// ending its walk.
inline constexpr uint32_t kErrorMoreData = 234;
inline constexpr uint32_t kErrorNoMoreItems = 259;
inline constexpr uint32_t kErrorDirectory = 267;  // the name is not a folder

// Bits combined with OR: a hidden read-only file carries 0x01 | 0x02 = 0x03.
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeHidden = 0x02;
inline constexpr uint32_t kAttributeSystem = 0x04;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeArchive = 0x20;
inline constexpr uint32_t kAttributeNormal = 0x80;

inline constexpr unsigned kMbOk = 0;
inline constexpr unsigned kMbYesNo = 4;
// With kMbYesNo the answer is kIdYes or kIdNo; ChooseInstallDir stops only on kIdYes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Compared with the platform id that GetVersion copies from dwPlatformId.
inline constexpr uint32_t kPlatformWin32Windows = 1;  // the Windows 95 family
inline constexpr uint32_t kPlatformWin32Nt = 2;
}  // namespace win32
