/*
 * Instantiates the interface macro for the event arguments, whose accessors are inline.
 */
#include "host/ui/ZEMSYPEventArgs.h"

ZEM_IMPLEMENT_INTERFACE(ZEMSYPEventArgs)
