#pragma once
// The core types every dictionary holds: abstract, without display name, at the top of
// the type tree. A structure's own types derive from them.
inline constexpr const char* PLMType_CoreReference = "PLMCoreReference";
inline constexpr const char* PLMType_CoreInstance = "PLMCoreInstance";
inline constexpr const char* PLMType_CoreRepReference = "PLMCoreRepReference";
inline constexpr const char* PLMType_CoreRepInstance = "PLMCoreRepInstance";
inline constexpr const char* PLMType_CorePort = "PLMPort";
inline constexpr const char* PLMType_CoreConnection = "PLMConnection";

// In this order; the position (from 0) is also the core type's meta type.
inline constexpr const char* PLMType_CoreTypes[] = {
    PLMType_CoreReference, PLMType_CoreInstance, PLMType_CoreRepReference,
    PLMType_CoreRepInstance, PLMType_CorePort, PLMType_CoreConnection};
