#pragma once
// The tool's node paths are the host's label paths (host/frame/ZEMLabelPath).
#include "host/frame/ZEMLabelPath.h"

using ZEMCliPath = ZEMLabelPath;
