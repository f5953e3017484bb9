/*
 * Instantiates the interface and meta-class macros; ZEMVidCtlButton provides the check behaviour.
 */
#include "host/ui/ZEMVidCtlCheckBox.h"

ZEM_IMPLEMENT_INTERFACE(ZEMVidCtlCheckBox)
ZEM_VID_IMPLEMENT_META(ZEMVidCtlCheckBox, ZEMVidCtlButton)
