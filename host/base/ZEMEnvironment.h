#pragma once
// The process environment.

// The value of the environment variable `name`: null when it is not defined, "" when it is
// defined empty. The text stays valid until the environment changes. A null or empty name,
// or one holding '=', is never defined.
const char* ZEMGetEnv(const char* name);
