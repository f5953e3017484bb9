#pragma once
// The tree's icon for each node kind, drawn once at run time: no file to find, so an
// installed program and a test show the same icons.
#include <QIcon>

#include "host/qt/ZEMQtNodeObjects.h"

class ZEMQtNodeIcons {
 public:
  // A null icon for a plain tree node.
  static QIcon Icon(ZEMQtNodeObjects::Kind kind);
};
