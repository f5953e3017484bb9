/*
 * Answers what a tree node stands for: its objects, its kind for the icon, and the attributes of
 * those objects as display text. Node queries first go through Identified, then ask for an
 * occurrence, a representation occurrence and a component, in that order; the first interface
 * found decides. Attribute queries start from the object's type, which says what attributes exist,
 * and then look for stored values by identifier. ListProperties serves a whole object, FindValue a
 * single attribute of a node, and both format values through DisplayText. Nothing is cached here,
 * so each call asks the host again.
 */
#include "host/qt/ZEMQtNodeObjects.h"

#include <QStringList>
#include <set>
#include <string>

#include "host/base/ZEMTime.h"
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMType.h"
#include "host/qt/ZEMQtResources.h"

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMQtBrowser", key, text);
}

// Null when the object has no ZEMICkeObject interface or the call fails; callers test for that.
// The raw pointer is adopted only after success.
ZEMVar<ZEMPLMType> TypeOf(ZEMBaseUnknown* object) {
  auto cke = ZEMQueryVar<ZEMICkeObject>(object);
  ZEMPLMType* type = nullptr;
  if (!cke || FAILED(cke->GetCkeType(type))) return {};
  return ZEMVar<ZEMPLMType>::Adopt(type);
}

// A fake identifier stands for the node it identifies: one step, so a loop of them ends.
ZEMBaseUnknown_var Identified(ZEMBaseUnknown* node) {
  auto fake = ZEMQueryVar<ZEMIImmFakeIdentifier>(node);
  ZEMBaseUnknown_var target;
  // A fake identifier that fails or names nothing falls through to the node itself, so a non-null
  // node gives a non-null result.
  if (fake && SUCCEEDED(fake->GetIdentifiedObject(target)) && target) return target;
  return ZEMBaseUnknown_var(node);
}
}  // namespace

std::vector<ZEMQtNodeObjects::Object> ZEMQtNodeObjects::ListObjects(ZEMBaseUnknown* node) {
  std::vector<Object> objects;
  if (!node) return objects;
  const ZEMBaseUnknown_var target = Identified(node);
  if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(target.get())) {
    ZEMBaseUnknown_var reference, instance;
    // The reference goes in before the instance, and FindValue depends on that order: an attribute
    // both have is answered by the reference. Either one may be missing from the list.
    if (SUCCEEDED(occurrence->GetSecondRelatedObject(reference)) && reference)
      objects.push_back({Role::Reference, reference});
    if (SUCCEEDED(occurrence->GetFirstRelatedObject(instance)) && instance)
      objects.push_back({Role::Instance, instance});
    return objects;
  }
  if (auto rep = ZEMQueryVar<ZEMIPLMNavRepOccurrence>(target.get())) {
    ZEMBaseUnknown_var object;
    if (SUCCEEDED(rep->GetRelatedObject(object)) && object)
      objects.push_back({Role::Representation, object});
    return objects;
  }
  // A component node answers for its object; the object's own interfaces are asked so the
  // list holds the object, not the node.
  if (auto component = ZEMQueryVar<ZEMIPLMComponent>(target.get()))
    objects.push_back({Role::Object, ZEMBaseUnknown_var(component.get())});
  return objects;
}

// hasChildren only separates an assembly from a part; the other kinds ignore it. A node with none
// of the three interfaces is Plain, which has no icon.
ZEMQtNodeObjects::Kind ZEMQtNodeObjects::KindOf(ZEMBaseUnknown* node, bool hasChildren) {
  if (!node) return Kind::Plain;
  const ZEMBaseUnknown_var target = Identified(node);
  if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(target.get())) {
    ZEMBaseUnknown_var instance;
    occurrence->GetFirstRelatedObject(instance);
    if (!instance) return Kind::Document;  // the document's root occurrence
    return hasChildren ? Kind::Assembly : Kind::Part;
  }
  if (ZEMQueryVar<ZEMIPLMNavRepOccurrence>(target.get())) return Kind::Representation;
  if (auto component = ZEMQueryVar<ZEMIPLMComponent>(target.get())) {
    ZEMPLMType* raw = nullptr;
    // An object whose type can't be read still gets the general component kind rather than Plain.
    if (FAILED(component->GetPLMType(raw)) || !raw) return Kind::Component;
    auto type = ZEMVar<ZEMPLMType>::Adopt(raw);
    // Meta types: 0 reference, 1 instance, 2 and 3 representations.
    switch (type->Meta()) {
      case 0:
        return hasChildren ? Kind::Assembly : Kind::Part;
      case 1:
        return Kind::Instance;
      case 2:
      case 3:
        return Kind::Representation;
      default:
        return Kind::Component;
    }
  }
  return Kind::Plain;
}

// Falls back to the type's internal name when it has no display name, and is empty only if there
// is no type or both names are empty.
QString ZEMQtNodeObjects::TypeName(ZEMBaseUnknown* object) {
  auto type = TypeOf(object);
  if (!type) return {};
  const QString display = type->GetDisplayName().Qt();
  return display.isEmpty() ? QString::fromStdString(type->GetName().Std()) : display;
}

std::vector<ZEMQtNodeObjects::Property> ZEMQtNodeObjects::ListProperties(ZEMBaseUnknown* object) {
  std::vector<Property> properties;
  auto type = TypeOf(object);
  if (!type) return properties;
  // Two parallel lists, the name at index i belonging to the value at index i. They stay empty for
  // an object without ZEMIPLMNavEntity, whose properties are then listed without values.
  ZEMListValZEMUnicodeString names, values;
  if (auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(object))
    entity->ListAttributeValues(names, values);
  // The loop runs over the type's attributes, not over the values, so an attribute without a
  // stored value is still listed, with hasValue left unset.
  for (const ZEMAttributeInfos& info : type->AttributeInfos()) {
    const ZEMPLMAttribute* attribute = info.Attribute();
    if (!attribute || attribute->GetDefinition().Display.Qt().isEmpty()) continue;  // not offered
    Property p;
    p.id = attribute->Id();
    p.name = attribute->GetDefinition().Display.Qt();
    p.kind = attribute->GetDefinition().Kind;
    p.enumeration = attribute->GetDefinition().IsEnumeration;
    // These lists count from 1. Both sizes bound the loop: with three names and two values the
    // third name is not looked at.
    for (int i = 1; i <= names.Size() && i <= values.Size(); ++i)
      if (names[i].Qt() == attribute->UnicodeId().Qt()) {
        p.hasValue = true;
        p.stored = values[i].Qt();
        p.value = DisplayText(*attribute, p.stored);
        break;
      }
    properties.push_back(std::move(p));
  }
  return properties;
}

// True means that an object of the node has the attribute, not that it has a value: check hasValue
// for that. The first object with a displayable attribute ends the search, so a reference without
// a value still hides the instance's value. On false oProperty is untouched.
bool ZEMQtNodeObjects::FindValue(ZEMBaseUnknown* node, const ZEMString& id, Property& oProperty) {
  // Asked for every cell the view paints and the filter tests: the attribute is looked up by
  // its identifier, not by listing every property of the objects.
  const QString key = QString::fromStdString(id.Std());
  for (const Object& o : ListObjects(node)) {
    auto type = TypeOf(o.object.get());
    if (!type) continue;
    const ZEMPLMAttribute* attribute = nullptr;
    for (const ZEMAttributeInfos& info : type->AttributeInfos())
      if (info.Attribute() && info.Name() == id) {
        attribute = info.Attribute();
        break;
      }
    if (!attribute || attribute->GetDefinition().Display.Qt().isEmpty()) continue;
    Property p;
    p.id = attribute->Id();
    p.name = attribute->GetDefinition().Display.Qt();
    p.kind = attribute->GetDefinition().Kind;
    p.enumeration = attribute->GetDefinition().IsEnumeration;
    // Values are fetched only once the type is known to have the attribute, which spares that call
    // for objects that can't answer.
    ZEMListValZEMUnicodeString names, values;
    if (auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(o.object.get()))
      entity->ListAttributeValues(names, values);
    for (int i = 1; i <= names.Size() && i <= values.Size(); ++i)
      if (names[i].Qt() == key) {
        p.hasValue = true;
        p.stored = values[i].Qt();
        p.value = DisplayText(*attribute, p.stored);
        break;
      }
    oProperty = std::move(p);
    return true;
  }
  return false;
}

std::vector<ZEMQtNodeObjects::Column> ZEMQtNodeObjects::ListColumns(
    const ZEMPLMDictionary* dictionary) {
  std::vector<Column> columns;
  if (!dictionary) return columns;
  std::set<std::string> seen;
  // Attribute numbers run from 1 to AttributeCount inclusive.
  for (std::uint32_t n = 1; n <= dictionary->AttributeCount(); ++n) {
    const ZEMPLMAttribute* attribute = dictionary->AttributeByNumber(n);
    if (!attribute || attribute->GetDefinition().Display.Qt().isEmpty()) continue;
    // An identifier met again under another number adds no second column; the first one with
    // display text gives the title.
    if (!seen.insert(attribute->Id().Std()).second) continue;
    columns.push_back({attribute->Id(), attribute->GetDefinition().Display.Qt()});
  }
  return columns;
}

// A stored value may hold several parts separated by semicolons, each translated by itself: for a
// Boolean, "true;false" becomes "Yes; No" when the texts are the English ones. Empty parts are
// kept, so "a;;b" becomes "a; ; b" and positions don't shift.
QString ZEMQtNodeObjects::DisplayText(const ZEMPLMAttribute& attribute, const QString& stored) {
  const auto& definition = attribute.GetDefinition();
  QStringList parts = stored.split(u';');
  for (QString& part : parts) {
    if (part.isEmpty()) continue;
    if (definition.IsEnumeration) {
      const ZEMUnicodeString* display = attribute.FindEnumDisplay(ZEMString(part.toStdString()));
      // A key without display text is shown as it is stored.
      if (display && !display->Qt().isEmpty()) part = display->Qt();
      // An enumeration's parts are keys, so they skip the formatting by kind below even when the
      // kind is a date or a Boolean.
      continue;
    }
    switch (definition.Kind) {
      case AttrType_Date: {
        bool ok = false;
        const qlonglong seconds = part.toLongLong(&ok);
        // Text that is not a number, such as "12x", builds a time from 0 only as a filler; the
        // test of ok below then keeps the stored text.
        const ZEMTime time(ok ? seconds : 0);
        const QString local =
            time.GetStatus() ? time.ConvertToString("%Y-%m-%d %H:%M").Qt() : QString();
        if (ok && !local.isEmpty()) part = local;
        break;
      }
      case AttrType_Boolean:
        // Only these exact lower-case words are translated; "TRUE" or "1" is shown as stored.
        if (part == QLatin1String("true"))
          part = T("Value.Yes", "Yes");
        else if (part == QLatin1String("false"))
          part = T("Value.No", "No");
        break;
      default:
        break;
    }
  }
  return parts.join(QStringLiteral("; "));
}

QString ZEMQtNodeObjects::KindName(AttrTypes kind, bool enumeration) {
  // Tested first because an enumeration also has a value kind: one of integers is named
  // Enumeration, not Integer.
  if (enumeration) return T("Kind.Enumeration", "Enumeration");
  switch (kind) {
    case AttrType_Integer:
      return T("Kind.Integer", "Integer");
    case AttrType_Real:
      return T("Kind.Real", "Real");
    case AttrType_Date:
      return T("Kind.Date", "Date");
    case AttrType_Boolean:
      return T("Kind.Boolean", "Boolean");
    // Strings and any kind not listed above share the name Text.
    default:
      return T("Kind.String", "Text");
  }
}

QString ZEMQtNodeObjects::RoleName(Role role) {
  switch (role) {
    case Role::Reference:
      return T("Object.Reference", "Reference");
    case Role::Instance:
      return T("Object.Instance", "Instance");
    case Role::Representation:
      return T("Object.Representation", "Representation");
    default:
      return T("Object.Object", "Object");
  }
}
