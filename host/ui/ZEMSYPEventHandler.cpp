/*
 * Instantiates the interface macro for the handler base, whose methods are pure virtual.
 */
#include "host/ui/ZEMSYPEventHandler.h"

ZEM_IMPLEMENT_INTERFACE(ZEMSYPEventHandler)
