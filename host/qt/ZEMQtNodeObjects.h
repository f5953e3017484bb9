#pragma once
// What a navigation node shows of its PLM objects, read through the host's interfaces: the
// objects behind the node (occurrence: reference and instance; representation occurrence;
// the node as the object itself; a fake identifier: the identified node's), the node's kind,
// and attribute values as display texts (enumerations by their display texts, dates in the
// host's local zone, booleans as Yes/No). Nothing here holds a host object beyond a call.
#include <QString>
#include <QVariant>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMAttribute.h"

class ZEMPLMDictionary;

class ZEMQtNodeObjects {
 public:
  enum class Kind { Plain, Document, Assembly, Part, Instance, Representation, Component };
  enum class Role { Reference, Instance, Representation, Object };

  struct Object {
    Role role;
    ZEMBaseUnknown_var object;  // counted
  };
  // One attribute of an object as the browser shows it.
  struct Property {
    ZEMString id;
    QString name;    // the attribute's display name
    QString value;   // display text; empty when the object has no value
    QString stored;  // the stored text
    AttrTypes kind = AttrType_String;
    bool enumeration = false;
    bool hasValue = false;
  };
  // A column the user may choose: an attribute identifier and its display name.
  struct Column {
    ZEMString id;
    QString title;
  };

  // The objects of a node, the reference first (it carries the part's data), then the
  // instance, the representation or the object itself. Empty for a plain tree node.
  static std::vector<Object> ListObjects(ZEMBaseUnknown* node);
  // The node's kind; `hasChildren` tells an assembly from a part.
  static Kind KindOf(ZEMBaseUnknown* node, bool hasChildren);
  // The display name of the object's type (its name when it has none); empty without a type.
  static QString TypeName(ZEMBaseUnknown* object);
  // Every attribute of the object's type and its extensions that has a display name, in the
  // type's order, with the object's values.
  static std::vector<Property> ListProperties(ZEMBaseUnknown* object);
  // The value of one attribute, looked up on each of the node's objects in ListObjects order;
  // false when none of them has the attribute.
  static bool FindValue(ZEMBaseUnknown* node, const ZEMString& id, Property& oProperty);
  // The attributes of the dictionary's types that have a display name, each identifier once,
  // in dictionary order.
  static std::vector<Column> ListColumns(const ZEMPLMDictionary* dictionary);

  // A stored value as display text: each ";"-separated part by the attribute's kind.
  static QString DisplayText(const ZEMPLMAttribute& attribute, const QString& stored);
  // The name of a kind ("Text", "Integer", "Real", "Date", "Boolean", "Enumeration").
  static QString KindName(AttrTypes kind, bool enumeration);
  static QString RoleName(Role role);
};
