// The session on the sample: the tree and its node kinds, the objects behind the nodes,
// shared references, completion of lazy types, and what is left once it closes.
#include "host/plm/ZEMPLMSession.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMIImmUITreeNode.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ARQUniSceneQueryServices.h"
#include "host/plm/ZEMCkePLMNavPublicServices.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMGenerator.h"
#include "host/plm/ZEMPLMNavNode.h"
#include "host/plm/ZEMPLMTypeDescriptor.h"
#include "host/plm/ZEMPLMTypeH.h"
#include "host/plm/csv/ZEMPLMCsvReader.h"
#include "host/plm/step/ZEMPLMStepReader.h"
#include "host/sys/ZEMProgress.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

using Session = ZEMPLMSessionFixture;

// Gives the second related object (the reference) when the flag is set, else the first (the
// instance). The call's result code is dropped, so a node that is no occurrence and an occurrence
// without such an object both come back empty; a test that must tell them apart queries the
// interface itself.
ZEMBaseUnknown_var Related(ZEMBaseUnknown* node, bool second) {
  auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node);
  ZEMBaseUnknown_var object;
  if (occurrence) second ? occurrence->GetSecondRelatedObject(object) : occurrence->GetFirstRelatedObject(object);
  return object;
}

std::string TypeName(ZEMBaseUnknown* object) {
  auto component = ZEMQueryVar<ZEMIPLMComponent>(object);
  if (!component) return "<none>";
  ZEMPLMTypeH handle(component.get(), ZEMPLMRepositoryName_Null);
  ZEMPLMTypeId id;
  handle.GetPLMTypeId(id);
  return id.GetName().Std();
}

std::string Value(ZEMBaseUnknown* object, const char* attribute) {
  auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(object);
  if (!entity) return "<none>";
  ZEMListValZEMUnicodeString names, values;
  entity->ListAttributeValues(names, values);
  // Names and values are parallel lists counted from 1, so the position found in one indexes the
  // other and 0 is free to mean not found.
  int at = names.Locate(ZEMUnicodeString(attribute));
  return at ? values[at].ToUtf8() : "<absent>";
}

// A window stand-in: the session only compares its address.
class Window : public ZEMBaseUnknown {};

TEST_F(Session, RootIsTheDocumentOccurrence) {
  EXPECT_EQ(Label(_Root), "Bicycle");
  EXPECT_FALSE(Related(_Root, false)) << "the root occurrence has no instance";
  EXPECT_EQ(TypeName(Related(_Root, true)), "BikAssembly");
  ZEMBaseUnknown_var document;
  ASSERT_EQ(_pSession->GetDocument(document), S_OK);
  EXPECT_EQ(Label(document), "Road Bicycle 56");
  // The tree hangs below the document: its one child is the very node the session gives as root.
  auto under = Children(document);
  ASSERT_EQ(under.size(), 1u);
  EXPECT_EQ(under[0], _Root);
  auto node = ZEMQueryVar<ZEMPLMNavNode>(_Root);
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->IsInitiallyExpanded());
  EXPECT_FALSE(ZEMQueryVar<ZEMPLMNavNode>(Node({"Fork"}))->IsInitiallyExpanded());
}

TEST_F(Session, SharedReferenceIsOneObjectAndInstancesAreNot) {
  auto a = Node({"Frame", "Chain Stay.1"}), b = Node({"Frame", "Chain Stay.2"});
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // These compare addresses, not contents: both stays lead to one reference object, while each has
  // an instance object of its own.
  EXPECT_EQ(Related(a, true), Related(b, true));
  EXPECT_NE(Related(a, false), Related(b, false));
  EXPECT_EQ(Value(Related(a, true), "V_Name"), "Chain stay");
  EXPECT_EQ(TypeName(Related(a, false)), "BikInstance");
  // Also shared across subtrees: the spare tube of the subtask and the tube of the front wheel.
  EXPECT_EQ(Related(Node({"Assembly task", "Spare Tube"}), true), Related(Node({"Front Wheel", "Tube"}), true));
  // The same node object every time it is asked for.
  EXPECT_EQ(Node({"Frame"}), Node({"Frame"}));
}

TEST_F(Session, NodeKindsOfferTheirInterfaces) {
  auto port = Node({"Frame", "Bottom Bracket Port"});
  ASSERT_TRUE(port);
  // A port is a component node: it has no instance or reference behind it and answers the
  // component and entity interfaces itself. That is why its type and values are read from the node
  // and not through Related.
  EXPECT_FALSE(ZEMQueryVar<ZEMIPLMNavOccurrence>(port));
  void* p = nullptr;
  ASSERT_EQ(port->QueryInterface(IID_ZEMIPLMComponent, &p), S_OK);
  // QueryInterface hands out a reference that the caller owns. Adopt takes it over without adding
  // another, so the variable's end balances the count.
  auto component = ZEMVar<ZEMIPLMComponent>::Adopt(static_cast<ZEMIPLMComponent*>(p));
  EXPECT_EQ(TypeName(component), "BikPort");
  EXPECT_EQ(Value(port, "V_Name"), "BB shell");

  // A link node stands for another node of the tree. The identified object must be the same node
  // that the path from the root reaches, not an equal copy.
  auto link = Node({"Frame", "Front Wheel (link)"});
  auto fake = ZEMQueryVar<ZEMIImmFakeIdentifier>(link);
  ASSERT_TRUE(fake);
  ZEMBaseUnknown_var identified;
  ASSERT_EQ(fake->GetIdentifiedObject(identified), S_OK);
  EXPECT_EQ(identified, Node({"Front Wheel"}));

  auto notes = Node({"Notes"});
  EXPECT_TRUE(ZEMQueryVar<ZEMIImmUITreeNode>(notes));
  EXPECT_FALSE(ZEMQueryVar<ZEMIPLMComponent>(notes));
  // A node that is not navigable still appears among its parent's children and still is a tree
  // node; it only refuses the navigate interface.
  auto hidden = Child(notes, "<not navigable>");
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(ZEMQueryVar<ZEMINavigateObject>(hidden));
  EXPECT_TRUE(ZEMQueryVar<ZEMIImmUITreeNode>(hidden));
  EXPECT_FALSE(ZEMQueryVar<ZEMIPLMComponent>(Node({"Frame"}))) << "an occurrence is not itself a component";
}

// Nodes and objects answer the interfaces that walks ask for without a dynamic_cast: the
// answers must be those of the class hierarchy, on every node of the sample and its objects.
TEST_F(Session, QuickInterfaceAnswersAgreeWithTheClassHierarchy) {
  // Each entry carries the name used in failure messages and a cast function, which gives the
  // answer the class hierarchy would give. An interface added here is checked on every object the
  // walk visits.
  const IID* const asked[] = {&ZEMIPLMNavOccurrence::ClassId(), &ZEMIPLMNavRepOccurrence::ClassId(),
                              &ZEMIImmFakeIdentifier::ClassId(), &ZEMIImmUITreeNode::ClassId(),
                              &ZEMIPLMComponent::ClassId(),      &ZEMIPLMNavEntity::ClassId(),
                              &ZEMICkeObject::ClassId(),         &ZEMPLMNavNode::ClassId(),
                              &ZEMBaseUnknown::ClassId(),        &ZEMINavigateObject::ClassId()};
  int checked = 0;
  // Asks one object for each listed interface and compares pointer and result code with the cast.
  // The description passed in is only there to find the failing node in the output.
  auto check = [&](ZEMBaseUnknown* object, const std::string& what) {
    auto node = ZEMQueryVar<ZEMPLMNavNode>(object);
    for (const IID* iid : asked) {
      // The two rules of their own, tested above: hidden nodes and component nodes.
      if (node && iid == &ZEMINavigateObject::ClassId() && !node->IsNavigable()) continue;
      // Component nodes are recognised here by having entity values without being occurrences.
      // Their answers are made differently, so the cast is no measure for them.
      if (node && Value(object, "V_Name") != "<none>" && !ZEMQueryVar<ZEMIPLMNavOccurrence>(object)) continue;
      void* p = nullptr;
      HRESULT rc = object->QueryInterface(*iid, &p);
      // The pointer itself is compared, so an answer that is not null but points at the wrong base
      // of the object fails as well.
      EXPECT_EQ(p, iid->cast(object)) << what << " asked " << iid->name;
      EXPECT_EQ(rc, p ? S_OK : E_NOINTERFACE) << what << " asked " << iid->name;
      // A granted query added a reference. It is given back through the object, because p is
      // untyped and may point at any of the interfaces asked for.
      if (p) static_cast<ZEMBaseUnknown*>(object)->Release();
      ++checked;
    }
    void* p = &checked;
    // A null place for the answer is refused with an error code before anything is written.
    EXPECT_EQ(object->QueryInterface(ZEMIPLMNavOccurrence::ClassId(), nullptr), E_INVALIDARG);
    EXPECT_EQ(p, &checked);
  };
  // The walk keeps its own stack of nodes still to visit, which holds a reference to each, so
  // nothing depends on recursion depth or on the order of visits. A shared reference is checked
  // again for each occurrence that leads to it.
  std::vector<ZEMBaseUnknown_var> todo{_Root};
  while (!todo.empty()) {
    ZEMBaseUnknown_var node = todo.back();
    todo.pop_back();
    check(node, Label(node));
    for (bool second : {false, true})
      if (ZEMBaseUnknown_var object = Related(node, second)) check(object, Label(node) + " object");
    for (auto& child : Children(node)) todo.push_back(child);
  }
  // Guards against a walk that silently checked next to nothing. One object adds at most ten
  // checks, one for each listed interface, so passing 100 takes at least eleven objects.
  EXPECT_GT(checked, 100);
}

TEST_F(Session, ValuesAsStoredTextsQuotesIncluded) {
  auto cockpit = Related(Node({"Cockpit"}), true);
  // The text holds both kinds of quote and a semicolon, the characters most likely to be lost or
  // doubled if a reader or a query treated them as syntax.
  EXPECT_EQ(Value(cockpit, "V_notes"), "check 'torque'; \"5 Nm\"");
  auto frame = Related(Node({"Frame"}), true);
  EXPECT_EQ(Value(frame, "V_description"), "Frame \"Road 56\" with 6061 tubes");
  // A value with several entries is one text with a semicolon before, between and after the
  // entries, so a single entry is still enclosed on both sides.
  EXPECT_EQ(Value(frame, "V_materials"), ";aluminium;");
  EXPECT_EQ(Value(Related(_Root, true), "V_materials"), ";aluminium;carbon;steel;rubber;");
  EXPECT_EQ(Value(frame, "V_color"), "<absent>");
  std::string date = Value(frame, "V_modified");
  EXPECT_FALSE(date.empty());
  // The date comes out as digits only, with no separators and no sign.
  EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos);
  std::string flag = Value(frame, "V_purchased");
  EXPECT_TRUE(flag == "true" || flag == "false") << flag;
}

TEST_F(Session, KnowledgeDescriptionsTranslateEnumerationKeys) {
  auto rim = Related(Node({"Front Wheel", "Rim"}), true);
  auto object = ZEMQueryVar<ZEMICkeObject>(rim);
  ASSERT_TRUE(object);
  ZEMListValZEMAttributeInfos infos;
  ASSERT_EQ(ZEMCkePLMNavPublicServices::ListAttributesFromObject(0, object, infos, 0), S_OK);
  ZEMPLMTypeH handle(ZEMQueryVar<ZEMIPLMComponent>(rim).get(), ZEMPLMRepositoryName_Null);
  ZEMICkeType* knowledge = nullptr;
  ASSERT_EQ(handle.GetIType(knowledge), S_OK);
  // Takes over the reference that GetIType handed out. The raw pointer is used until the end of
  // the test, also after the session closes, and this variable is what keeps it valid.
  auto release = ZEMVar<ZEMICkeType>::Adopt(knowledge);
  int color = 0, cost = 0;
  // Positions count from 1, so the 0 that both start with still means not found when they are
  // checked below.
  for (int i = 1; i <= infos.Size(); ++i) {
    if (infos[i].Name() == "V_color") color = i;
    if (infos[i].Name() == "V_cost") cost = i;
  }
  ASSERT_GT(color, 0);
  EXPECT_GT(cost, color) << "extension attributes after the type's";
  int required = -1;
  ZEMListValZEMUnicodeString stored, display;
  // For an enumeration the call reports that translation is required and fills the list with the
  // stored keys, which the next step turns into display texts in the same order.
  ASSERT_EQ(ZEMAttributeInfos::RequireTranslationForValues(knowledge, infos[color], required, stored), S_OK);
  EXPECT_EQ(required, 1);
  EXPECT_EQ(stored, (ZEMListValZEMUnicodeString{"BLK", "RED", "SLV"}));
  ZEMAttributeInfos::TranslateValues(knowledge, infos[color], stored, display);
  EXPECT_EQ(display, (ZEMListValZEMUnicodeString{"Black", "Red", "Silver"}));
  // Translation is for display only: the object's own value remains the stored key.
  EXPECT_EQ(Value(rim, "V_color"), "BLK");
  stored.RemoveAll();
  ZEMAttributeInfos::RequireTranslationForValues(knowledge, infos[1], required, stored);
  // The first attribute is no enumeration, so no translation is asked for.
  EXPECT_EQ(required, 0);
  ZEMString reservedBy;
  EXPECT_EQ(ZEMCkePLMNavPublicServices::GetReservedByAttributeName(knowledge, reservedBy), S_OK);
  EXPECT_EQ(reservedBy, "V_reservedBy");

  // Asked again, the same descriptions come after what the list holds.
  ZEMListValZEMAttributeInfos again{infos[color]};
  ASSERT_EQ(ZEMCkePLMNavPublicServices::ListAttributesFromObject(0, object, again, 0), S_OK);
  // The call appends and does not replace. The list began with one entry, so description i of the
  // first answer is now at i + 1.
  ASSERT_EQ(again.Size(), infos.Size() + 1);
  for (int i = 1; i <= infos.Size(); ++i) EXPECT_EQ(again[i + 1], infos[i]) << i;
  // Once the dictionary is gone, an object still held keeps its type's descriptions only.
  _pSession->Close();
  ZEMListValZEMAttributeInfos after;
  ASSERT_EQ(ZEMCkePLMNavPublicServices::ListAttributesFromObject(0, object, after, 0), S_OK);
  // The cost attribute is the first of the extension's, and positions count from 1, so cost - 1
  // descriptions belong to the type itself. If it stood at 8, seven would be left after the close.
  ASSERT_EQ(after.Size(), cost - 1);
  for (int i = 1; i <= after.Size(); ++i) EXPECT_EQ(after[i], infos[i]) << i;
}

TEST_F(Session, DescriptionListsOfOneTypeAreSharedUntilOneChanges) {
  // Every object of a type is handed the type's one list: a change to a list is its own.
  auto object = ZEMQueryVar<ZEMICkeObject>(Related(Node({"Front Wheel", "Rim"}), true));
  ASSERT_TRUE(object);
  ZEMListValZEMAttributeInfos first, second;
  ASSERT_EQ(ZEMCkePLMNavPublicServices::ListAttributesFromObject(0, object, first, 0), S_OK);
  const int size = first.Size();
  ASSERT_GT(size, 1);
  // Appends an element of the list to that same list, then the list to itself. In both cases the
  // source lies in the storage that is about to grow or be separated from the shared one, so it
  // must be read correctly all the same.
  first.Append(first[2]);
  first.Append(first);
  // Asking again must give the type's list as it was: the changes to the first list may not show
  // through the shared storage.
  ASSERT_EQ(ZEMCkePLMNavPublicServices::ListAttributesFromObject(0, object, second, 0), S_OK);
  ASSERT_EQ(second.Size(), size);
  // One element more, then doubled. With a size of 5 the list has 6 and then 12 entries: entry 6
  // is the appended second description, and entry 7 starts the repetition with the first.
  ASSERT_EQ(first.Size(), 2 * (size + 1));
  EXPECT_EQ(first[size + 1], second[2]);
  EXPECT_EQ(first[size + 2], second[1]);
  ZEMListValZEMAttributeInfos copy = second;
  // Emptying one of two lists that share their entries must leave the other whole.
  second.RemoveAll();
  EXPECT_EQ(copy.Size(), size);
  EXPECT_EQ(copy[size].Name(), first[size].Name());
}

// A node's children are made in the list's room one after the other; when a child's host
// cannot be made, the list made so far is given back whole and none is handed out.
TEST_F(Session, ChildrenWhoseHostCannotBeMadeGiveNoList) {
  auto navigate = ZEMQueryVar<ZEMINavigateObject>(_Root);
  ASSERT_TRUE(navigate);
  // The root's children have no hosts yet: the first is made, the second fails.
  ZEMBaseUnknown::FailAllocations(1, 1);
  // The caller owns the list that ListChildren returns, so the smart pointer frees it should the
  // call succeed against expectation. A null pointer is how the failure shows.
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> failed(navigate->ListChildren());
  // Must come before the next calls that allocate, or the failure set up above could strike there
  // too.
  ZEMBaseUnknown::FailAllocations(0, 0);
  EXPECT_FALSE(failed);
  // After the failure the children are listed as usual, and twice with the same result, so the
  // broken attempt left no half-made state in the node.
  const std::vector<std::string> labels = ChildLabels(_Root);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels, ChildLabels(_Root));
}

TEST_F(Session, CompletionLoadsALazyTypeOnceAndShowsItsNodes) {
  Window window;
  // Completion requests name a window and the session finds itself by comparing it, so the window
  // has to be set before the service is used.
  _pSession->SetWindow(&window);
  std::vector<ZEMBaseUnknown*> refreshed;
  // The handler notes the raw addresses of refreshed nodes. They are only compared, never
  // followed, so no reference is needed.
  _pSession->SetChildrenChangedHandler([&](ZEMBaseUnknown* node) { refreshed.push_back(node); });
  auto frame = Node({"Frame"});
  std::vector<std::string> before = ChildLabels(frame);
  // The shapes are of a lazy type: before completion they are missing from the children
  // altogether, not shown as empty nodes.
  EXPECT_EQ(std::count(before.begin(), before.end(), "Frame shape"), 0);
  EXPECT_TRUE(Child(_Root, "Front Wheel") && !Child(Node({"Front Wheel"}), "Front wheel shape"));
  std::size_t loaded = _pSession->GetLoadedNodeCount();

  auto service = ZEMVar<ARQUniSceneQueryServices>::Adopt(ARQUniSceneQueryServices::Factory());
  ASSERT_TRUE(service);
  ZEMListValZEMString attributes{"V_Name"}, types{"BikShape"};
  EXPECT_EQ(service->EnrichSession(&window, attributes, types, nullptr, nullptr), S_OK);
  // BikShape and the derived BikDrawing, in their places among the loaded children.
  std::vector<std::string> after = ChildLabels(frame);
  std::vector<std::string> expected = before;
  auto at = std::find(expected.begin(), expected.end(), "Bottom Bracket Port");
  // Builds the expected list from the old one: the four new nodes go directly before the port and
  // the rest keeps its order. Comparing whole lists also catches a child that was moved, lost or
  // doubled.
  expected.insert(at, {"Frame shape", "Frame drawing", "Frame nav rep", "Frame nav rep ref"});
  EXPECT_EQ(after, expected);
  EXPECT_NE(std::find(refreshed.begin(), refreshed.end(), frame.get()), refreshed.end());
  auto shape = Child(frame, "Frame shape");
  // Shape nodes offer the representation interface, with a single related object, so Related,
  // which asks for the plain occurrence interface, is not used for them.
  auto rep = ZEMQueryVar<ZEMIPLMNavRepOccurrence>(shape);
  ASSERT_TRUE(rep);
  ZEMBaseUnknown_var object;
  ASSERT_EQ(rep->GetRelatedObject(object), S_OK);
  EXPECT_EQ(TypeName(object), "BikShape");
  EXPECT_EQ(Value(object, "V_format"), "step");
  // Completions are counted under the type name that was asked for. The count grows with each
  // accepted request, whether or not it loads anything.
  EXPECT_EQ(_pSession->GetCompletionCount(ZEMString("BikShape")), 1);
  EXPECT_EQ(_pSession->GetLastCompletionAttributes(), attributes);
  std::size_t afterShapes = _pSession->GetLoadedNodeCount();
  EXPECT_GT(afterShapes, loaded);

  // Asked again: counted, nothing more loaded, no refresh.
  refreshed.clear();
  EXPECT_EQ(service->EnrichSession(&window, attributes, types, nullptr, nullptr), S_OK);
  EXPECT_EQ(_pSession->GetCompletionCount(ZEMString("BikShape")), 2);
  EXPECT_EQ(_pSession->GetLoadedNodeCount(), afterShapes);
  EXPECT_TRUE(refreshed.empty());

  // A lazy reference type brings its occurrences, and the plain nodes below them.
  EXPECT_FALSE(Child(_Root, "Service Guide"));
  ZEMListValZEMString documents{"BikDocument"};
  EXPECT_EQ(service->EnrichSession(&window, attributes, documents, nullptr, nullptr), S_OK);
  auto guide = Child(_Root, "Service Guide");
  ASSERT_TRUE(guide);
  EXPECT_EQ(ChildLabels(guide), (std::vector<std::string>{"Torque Card"}));
  EXPECT_EQ(TypeName(Related(guide, true)), "BikDocument");
  std::vector<std::string> top = ChildLabels(_Root);
  // Looks at the label directly before the guide's to show that it was put in its place and not
  // appended at the end.
  EXPECT_EQ(top[std::find(top.begin(), top.end(), "Service Guide") - top.begin() - 1], "Assembly Manual");
  // The total is two requests for shapes and one for documents; the repeated one counts although
  // it loaded nothing.
  EXPECT_EQ(_pSession->GetCompletionCount(), 3);
}

TEST_F(Session, CompletionOfASuperTypeBringsEveryLazyTypeBelowIt) {
  ZEMListValZEMString types{"PLMCoreRepReference"};
  // Goes to the session directly, without window or service. The type named is a core type above
  // the lazy ones, and the drawing shows that the request reaches derived types.
  EXPECT_EQ(_pSession->Complete(types, {}), S_OK);
  EXPECT_TRUE(Child(Node({"Frame"}), "Frame drawing"));
  EXPECT_FALSE(Child(_Root, "Service Guide")) << "BikDocument is no representation";
}

TEST_F(Session, FailedCompletionLeavesTheTreeUnchanged) {
  Window window, other;
  _pSession->SetWindow(&window);
  auto service = ZEMVar<ARQUniSceneQueryServices>::Adopt(ARQUniSceneQueryServices::Factory());
  std::vector<std::string> before = ChildLabels(Node({"Frame"}));
  std::size_t loaded = _pSession->GetLoadedNodeCount();
  ZEMListValZEMString unknown{"NoSuchType"}, shapes{"BikShape"};
  // A name the dictionary does not know makes the request fail; it is not treated as a type
  // without any nodes.
  EXPECT_LT(service->EnrichSession(&window, {}, unknown, nullptr, nullptr), 0);
  EXPECT_LT(service->EnrichSession(&other, {}, shapes, nullptr, nullptr), 0) << "not this session's window";
  // Both the visible children and the loaded count are compared, so nodes loaded but not shown
  // would be noticed too.
  EXPECT_EQ(ChildLabels(Node({"Frame"})), before);
  EXPECT_EQ(_pSession->GetLoadedNodeCount(), loaded);
  // A failed request does not use the type up: it can be completed afterwards.
  EXPECT_EQ(service->EnrichSession(&window, {}, shapes, nullptr, nullptr), S_OK);
  EXPECT_GT(_pSession->GetLoadedNodeCount(), loaded);
}

TEST_F(Session, ObjectsHeldAfterCloseAnswerEmpty) {
  auto frame = Node({"Frame"});
  auto reference = Related(frame, true);
  _pSession->Close();
  // Close alone ends the session's time as the current one, although the fixture still holds a
  // reference to it.
  EXPECT_EQ(ZEMPLMSession::GetCurrent(), nullptr);
  EXPECT_EQ(Children(frame).size(), 0u);
  EXPECT_EQ(Value(reference, "V_Name"), "<absent>");
  EXPECT_FALSE(ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null).IsValid());
  EXPECT_EQ(ARQUniSceneQueryServices::Factory(), nullptr);
}

// Nodes name their session by a number: one held past its session's end reaches no session,
// not even the next one opened (which the pools may place at the closed one's address).
TEST_F(Session, NodesHeldAfterCloseDoNotReachTheNextSession) {
  auto frame = Node({"Frame"});
  // A plain pointer is enough, since the frame variable keeps the node alive to the end of the
  // test.
  auto* old = dynamic_cast<ZEMPLMNavNode*>(frame.get());
  ASSERT_TRUE(old);
  ASSERT_EQ(old->GetSession(), _pSession);
  // The fixture's hold on the old tree is dropped before its session is closed and released. The
  // member is then cleared, because OpenSession fills it again.
  _Root = nullptr;
  _pSession->Close();
  _pSession->Release();
  _pSession = nullptr;
  OpenSession(SamplePath());
  auto again = Node({"Frame"});
  auto* now = dynamic_cast<ZEMPLMNavNode*>(again.get());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->GetSession(), _pSession);
  EXPECT_FALSE(Children(again).empty());
  // The node is asked while a new session is open. A node that kept the address of its session
  // could find the new one there; the number matches no open session, so the answer is null.
  EXPECT_EQ(old->GetSession(), nullptr);
  EXPECT_TRUE(Children(frame).empty());
  EXPECT_FALSE(Related(frame, true));
}

// Values read before the session closed stay whole once it is gone, and lower-case as texts
// of their own do (run under ASan: they share the session's storage of the texts).
TEST_F(Session, ValuesReadBeforeCloseOutliveTheSession) {
  ZEMListValZEMUnicodeString names, values;
  auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(Related(Node({"Frame"}), true));
  ASSERT_TRUE(entity);
  ASSERT_EQ(entity->ListAttributeValues(names, values), S_OK);
  ASSERT_GT(values.Size(), 2);
  std::vector<std::string> expected, lowered;
  // These copies are made while the session is open and own their bytes, so they are a measure
  // that does not depend on the storage under test. The lower-case texts come from Qt for the same
  // reason.
  for (const ZEMUnicodeString& value : values) {
    expected.push_back(value.ToUtf8());
    lowered.push_back(QString::fromStdString(value.ToUtf8()).toLower().toStdString());
  }
  // Entity, root and session all go, so that the list of values is the only thing left that can
  // keep the texts alive.
  entity = nullptr;
  _Root = nullptr;
  _pSession->Close();
  _pSession->Release();
  _pSession = nullptr;
  for (int i = 1; i <= values.Size(); ++i) {
    EXPECT_EQ(values[i].ToUtf8(), expected[static_cast<std::size_t>(i - 1)]);
    // Lowers a copy, because ToLower changes the text in place.
    ZEMUnicodeString lower = values[i];
    lower.ToLower();
    EXPECT_EQ(lower.ToUtf8(), lowered[static_cast<std::size_t>(i - 1)]);
  }
}

// An identifier a type gave finds that type while its dictionary is the current one, and
// the type of the same name in the dictionary of a later session.
TEST_F(Session, TypeIdentifierOutlivesItsSession) {
  ZEMPLMTypeH first("BikPart", ZEMPLMRepositoryName_Null);
  ASSERT_TRUE(first.IsValid());
  ZEMPLMTypeId id;
  ASSERT_EQ(first.GetPLMTypeId(id), S_OK);
  // From handle to identifier and back gives the same type object, not just one of the same name.
  EXPECT_EQ(ZEMPLMTypeH(id, ZEMPLMRepositoryName_Null).Type(), first.Type());
  // BikPart lies below BikProduct, and the descriptor made from the identifier alone can answer
  // that.
  EXPECT_EQ(ZEMPLMTypeDescriptor(id).IsKindOf(ZEMPLMTypeH("BikProduct", ZEMPLMRepositoryName_Null)), S_OK);
  _Root = nullptr;
  _pSession->Close();
  _pSession->Release();
  _pSession = nullptr;
  EXPECT_FALSE(ZEMPLMTypeH(id, ZEMPLMRepositoryName_Null).IsValid()) << "no dictionary is current";
  OpenSession(SamplePath());
  ZEMPLMTypeH again(id, ZEMPLMRepositoryName_Null);
  ASSERT_TRUE(again.IsValid());
  // The new session has a dictionary with type objects of its own. The identifier leads to the new
  // one, while the old handle keeps pointing at the old one, so the two must differ.
  EXPECT_NE(again.Type(), first.Type());
  EXPECT_EQ(again.Type(), ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null).Type());
  // An identifier made from nothing but the name equals the one a type gave: the name is what
  // carries over from session to session.
  EXPECT_EQ(ZEMPLMTypeId(ZEMString("BikPart")), id);
}

TEST_F(Session, OnlyOneSessionAtATime) {
  ZEMPLMSession* second = nullptr;
  ZEMUnicodeString error;
  // The refusal must also leave the result pointer null and say why in the error text.
  EXPECT_LT(ZEMPLMSession::Open(SamplePath(), second, error), 0);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.ToUtf8().find("another session is open"), std::string::npos);
}

// A host reads the next structure before it lets go of the one it shows: a file that cannot
// be read leaves the open session as it was; one that can waits until the open one closes.
TEST_F(Session, ReadingTheNextStructureLeavesTheOpenOneInPlace) {
  const QString bad = ScratchPath("unreadable.json");
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text stops inside the root object, so it is not complete JSON and the read has to fail.
    file.write(R"({"format": "selectunder-structure", "version": 1, "root": {)");
  }
  ZEMPLMSession* next = nullptr;
  ZEMUnicodeString error;
  EXPECT_EQ(ZEMPLMSession::Read(bad, next, error), E_FAIL);
  EXPECT_EQ(next, nullptr);
  // The message names the file, so that a user knows which one could not be read.
  EXPECT_NE(error.ToUtf8().find("unreadable.json"), std::string::npos) << error.ToUtf8();
  EXPECT_EQ(ZEMPLMSession::GetCurrent(), _pSession);
  EXPECT_EQ(Label(Node({"Frame"})), "Frame") << "the open structure still answers";
  EXPECT_TRUE(ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null).IsValid());

  ASSERT_EQ(ZEMPLMSession::Read(SamplePath(), next, error), S_OK) << error.ToUtf8();
  ASSERT_TRUE(next);
  EXPECT_EQ(ZEMPLMSession::GetCurrent(), _pSession) << "read, not yet open";
  // A session that was read stays usable after this refusal: the same object becomes current
  // further down, once the open one is closed.
  EXPECT_EQ(next->MakeCurrent(), E_UNEXPECTED) << "while another is open";
  EXPECT_EQ(Label(Node({"Frame"})), "Frame");
  _Root = nullptr;
  _pSession->Close();
  _pSession->Release();
  // The new session passes to the fixture's member, which owns it from here on, so the test does
  // not release it.
  _pSession = next;
  EXPECT_EQ(next->MakeCurrent(), S_OK);
  // Making the current session current again is no error, but S_FALSE tells that nothing changed.
  EXPECT_EQ(next->MakeCurrent(), S_FALSE);
  EXPECT_EQ(ZEMPLMSession::GetCurrent(), next);
  EXPECT_TRUE(ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null).IsValid());
  ASSERT_EQ(next->GetRootNode(_Root), S_OK);
  EXPECT_EQ(Label(_Root), "Bicycle");
  QFile::remove(bad);
}

// Values are kept as bytes and widened when asked for: seven-bit texts and UTF-8 texts (two-,
// three- and four-byte characters) must both come back as they were written.
TEST_F(Session, ValuesBeyondAsciiComeBackWhole) {
  const QString path = ScratchPath("unicode.json");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "selectunder-structure", "version": 1, "document": "D",
      "types": [{"name": "P", "super": "PLMCoreReference", "attributes": [
        {"id": "a", "kind": "string"}, {"id": "b", "kind": "string"}, {"id": "c", "kind": "string"}]}],
      "root": {"label": "R", "reference": {"type": "P",
        "attrs": {"a": "plain 7", "b": "Sch\u00e4del \u6771\u4eac", "c": "\ud83d\udee0 tool"}}}})");
  }
  // Ends the sample session that the fixture opened, as only one can be open. Only the base class
  // is then set up again, since the fixture's own set-up would open the sample once more.
  TearDown();
  ZEMLeakCheckedTest::SetUp();
  OpenSession(path);
  auto reference = Related(_Root, true);
  EXPECT_EQ(Value(reference, "a"), "plain 7");
  // The literal is split after \xA4 because a hex escape takes every hex digit that follows, and
  // the d and e of "del" are hex digits.
  EXPECT_EQ(Value(reference, "b"), "Sch\xC3\xA4" "del \xE6\x9D\xB1\xE4\xBA\xAC");
  EXPECT_EQ(Value(reference, "c"), "\xF0\x9F\x9B\xA0 tool");
  QFile::remove(path);
}

// An object whose values change between the forms the session keeps them in (Latin-1 one
// byte a character, the others UTF-16): each reads back whole from its own place, lowers as
// the same text does, and the Latin-1 ones are handed out as Latin-1 slices.
TEST_F(Session, ValuesOfEitherFormFollowEachOther) {
  struct Case {
    const char* Id;
    const char* Json;  // the value as the file writes it
    const char* Utf8;
    // True when every character is at most U+00FF, so that one byte holds each; plain seven-bit
    // texts count as well.
    bool Latin1;
  };
  // The order makes the form change from one value to the next: one byte, UTF-16, one byte,
  // UTF-16, then one byte twice. U+0130 in d is beyond the range, while U+00FF in f is its last
  // character.
  const Case cases[] = {
      {"a", "Plain 7", "Plain 7", true},
      {"b", "Sch\\u00e4del \\u6771\\u4eac", "Sch\xC3\xA4" "del \xE6\x9D\xB1\xE4\xBA\xAC", false},
      {"c", "\\u00c9T\\u00c9 \\u00e0 Paris", "\xC3\x89T\xC3\x89 \xC3\xA0 Paris", true},
      {"d", "\\u0130stanbul", "\xC4\xB0stanbul", false},
      {"e", "Odd", "Odd", true},
      {"f", "\\u00ff\\u00d7", "\xC3\xBF\xC3\x97", true},
  };
  std::string attributes, values;
  for (const Case& c : cases) {
    // The separator is left out while the text is still empty, so the first entry has no comma
    // before it. Attributes and values are built from the same table and cannot drift apart.
    attributes += std::string(attributes.empty() ? "" : ", ") + R"({"id": ")" + c.Id + R"(", "kind": "string"})";
    values += std::string(values.empty() ? "" : ", ") + "\"" + c.Id + "\": \"" + c.Json + "\"";
  }
  const QString path = ScratchPath("forms.json");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((R"({"format": "selectunder-structure", "version": 1, "document": "D",
      "types": [{"name": "P", "super": "PLMCoreReference", "attributes": [)" + attributes + R"(]}],
      "root": {"label": "R", "reference": {"type": "P", "attrs": {)" + values + "}}}}")
                   .c_str());
  }
  TearDown();
  ZEMLeakCheckedTest::SetUp();
  OpenSession(path);
  {
    auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(Related(_Root, true));
    ASSERT_TRUE(entity);
    ZEMListValZEMUnicodeString names, texts;
    ASSERT_EQ(entity->ListAttributeValues(names, texts), S_OK);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Id);
      // The attribute is looked up by name, so the test does not depend on the order in which the
      // values are listed.
      const int at = names.Locate(ZEMUnicodeString(c.Id));
      ASSERT_TRUE(at);
      EXPECT_EQ(texts[at].ToUtf8(), c.Utf8);
      EXPECT_EQ(texts[at].IsLatin1Slice(), c.Latin1);
      ZEMUnicodeString lower = texts[at];
      lower.ToLower();
      // Qt lowers the same text as a measure, so both storage forms have to agree with one and the
      // same result.
      EXPECT_EQ(lower.ToUtf8(), QString::fromUtf8(c.Utf8).toLower().toStdString());
    }
  }
  QFile::remove(path);
}

// Builds on the leak check alone: the session fixture would open the sample, and then the
// generated file could not be opened beside it.
class DamagedDuringSession : public ZEMLeakCheckedTest {};

TEST_F(DamagedDuringSession, CompletionThatCannotReadChangesNothing) {
  QString path = ScratchPath("damaged-later.db");
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMGenerator::Generate(path, {60000, 8, 6, 11}, error)) << error.ToUtf8();
  ZEMPLMSession* session = nullptr;
  ASSERT_EQ(ZEMPLMSession::Open(path, session, error), S_OK) << error.ToUtf8();
  // Nodes and objects are counted apart, so that objects left behind by a broken load show even if
  // no node was added.
  std::size_t loaded = session->GetLoadedNodeCount();
  std::size_t objects = session->GetLoadedObjectCount();
  {
    // Every page but the first: the pages of the lazy rows were never read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Replaces everything from byte 4096 to the end and keeps the file's length. A file of 20480
    // bytes would get 16384 bytes of filler, leaving just its first 4096 as they were.
    QByteArray garbage(static_cast<int>(file.size() - 4096), '\x5a');
    file.seek(4096);
    file.write(garbage);
  }
  ZEMListValZEMString shapes{"GenShape"};
  EXPECT_LT(session->Complete(shapes, {}), 0);
  EXPECT_EQ(session->GetLoadedNodeCount(), loaded);
  EXPECT_EQ(session->GetLoadedObjectCount(), objects);
  session->Close();
  session->Release();
  QFile::remove(path);
}
}  // namespace

#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMIGraphNode.h"
#include "host/frame/ZEMNavigBox.h"
#include "host/frame/ZEMNavigController.h"

namespace {

// Compares the label of the tree node behind each graph node and returns the first match, counting
// from 1. A null parent ends the loop at once and gives null, so lookups can be chained without
// checks in between.
ZEMIGraphNode* GraphChild(ZEMIGraphNode* graphNode, const std::string& label) {
  for (int i = 1; graphNode && i <= graphNode->GetChildCount(); ++i)
    if (Label(graphNode->GetChildGraphNode(i)->GetNode()) == label) return graphNode->GetChildGraphNode(i);
  return nullptr;
}

TEST_F(Session, ShownInAWindowTreeThatCompletionRefreshes) {
  auto window = ZEMVar<ZEMFrmWindow>::Adopt(new ZEMFrmWindow("Main", true));
  auto editor = ZEMVar<ZEMFrmEditor>::Adopt(new ZEMFrmEditor);
  // Sets the document as the editor's contents and the root as the controller's, and ties the
  // session to this window: the completion below is accepted although the test never calls
  // SetWindow.
  ASSERT_EQ(_pSession->ShowInWindow(window, editor), S_OK);
  ZEMNavigController* controller = window->GetNavigBox()->GetController();
  EXPECT_EQ(controller->GetRoot(), _Root.get());
  EXPECT_EQ(Label(editor->GetEditedContents()), "Road Bicycle 56");
  ZEMIGraphNode* root = controller->GetRootGraphNode();
  ASSERT_TRUE(root && root->IsExpanded());
  ZEMIGraphNode* frame = GraphChild(root, "Frame");
  // The graph takes its first state from the structure: the root and the frame open by themselves,
  // the fork does not.
  ASSERT_TRUE(frame && frame->IsExpanded());
  ZEMIGraphNode* fork = GraphChild(root, "Fork");
  ASSERT_TRUE(fork);
  EXPECT_FALSE(fork->IsExpanded()) << "collapsed in the structure";
  int before = frame->GetChildCount();
  EXPECT_FALSE(GraphChild(frame, "Frame shape"));

  auto service = ZEMVar<ARQUniSceneQueryServices>::Adopt(ARQUniSceneQueryServices::Factory());
  ZEMListValZEMString shapes{"BikShape"};
  ASSERT_EQ(service->EnrichSession(window.get(), {}, shapes, nullptr, nullptr), S_OK);
  // The graph node fetched before the completion is still valid and has grown by the four nodes of
  // the frame: shape, drawing and the two nav reps.
  EXPECT_EQ(frame->GetChildCount(), before + 4);
  EXPECT_TRUE(GraphChild(frame, "Frame shape"));
  EXPECT_TRUE(frame->IsExpanded());
  // Controller and editor give up the root and the document while the session is still open,
  // before the fixture takes it down.
  controller->SetRoot(nullptr);
  editor->SetEditedContents(nullptr);
}
}  // namespace

namespace {

// Asks the work to stop at its first report, as the desktop's Cancel does.
class CancelingSink : public ZEMProgress::Sink {
 public:
  void OnProgressBegin(const ZEMUnicodeString&, std::int64_t) override {}
  void OnProgressUpdate(const ZEMUnicodeString&, std::int64_t, std::int64_t) override {
    // Updates are counted as well as answered with a cancel, so the test can tell a read that
    // stopped at once from one that went on reporting.
    ++_Updates;
    ZEMProgress::RequestCancel();
  }
  void OnProgressEnd() override {}
  int _Updates = 0;
};

std::int64_t g_CancelNow = 0;
// Each reading is ten later than the one before (10, 20, 30), so the time that passes depends on
// how often the clock is read and not on the speed of the machine.
std::int64_t SlowCancelClock() { return g_CancelNow += 10; }

TEST_F(Session, ACanceledReadKeepsNothingAndLeavesTheOpenStructure) {
  // A JSON file and a repository, each long enough to report while it is read.
  const QString json = ScratchPath("wide.json");
  {
    std::string children;
    // A flat list of 600 children under the root, made long so that the read has occasion to
    // report. The comma goes before each child but the first.
    for (int i = 0; i < 600; ++i)
      children += (i ? "," : "") + std::string(R"({"label": "N)") + std::to_string(i) +
                  R"(", "instance": {"type": "Inst"}, "reference": {"type": "Product"}})";
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((R"({"format": "selectunder-structure", "version": 1, "document": "Wide", "types": [
      {"name": "Inst", "super": "PLMCoreInstance"}, {"name": "Product", "super": "PLMCoreReference"}],
      "root": {"label": "Wide", "reference": {"type": "Product"}, "children": [)" +
                children + "]}}")
                   .c_str());
  }
  const QString db = ScratchPath("generated.db");
  ZEMPLMGenerator::Settings settings;
  settings.Nodes = 3000;
  ZEMUnicodeString error;
  ASSERT_TRUE(ZEMPLMGenerator::Generate(db, settings, error)) << error.ToUtf8();

  for (const QString& path : {json, db}) {
    SCOPED_TRACE(path.toStdString());
    CancelingSink sink;
    // The clock is shared by all progress, so the previous one is kept. It is put back before the
    // first ASSERT, because a failing ASSERT leaves the test at once and would leave the slow
    // clock in place for later tests.
    const ZEMProgress::Clock previous = ZEMProgress::SetClock(&SlowCancelClock);
    ZEMPLMSession* next = nullptr;
    HRESULT rc;
    {
      ZEMProgress::ScopedSink scoped(&sink);
      rc = ZEMPLMSession::Read(path, next, error);
    }
    ZEMProgress::SetClock(previous);
    ASSERT_GT(sink._Updates, 0) << "the read reported its progress";
    // One update and no second: the sink cancels at the first, and the reader must not report
    // again after that.
    EXPECT_EQ(sink._Updates, 1) << "the read stopped at the request, not at its end";
    EXPECT_EQ(rc, E_ABORT);
    EXPECT_EQ(next, nullptr);
    EXPECT_NE(error.ToUtf8().find("canceled"), std::string::npos) << error.ToUtf8();
    // The request has to end with the read it stopped, or the next read, just below, would be
    // canceled too.
    EXPECT_FALSE(ZEMProgress::IsCancelRequested());
    EXPECT_EQ(ZEMPLMSession::GetCurrent(), _pSession);
    EXPECT_EQ(Label(Node({"Frame"})), "Frame") << "the open structure still answers";

    // Not canceled, the same file reads.
    ASSERT_EQ(ZEMPLMSession::Read(path, next, error), S_OK) << error.ToUtf8();
    ASSERT_TRUE(next);
    // This session was never made current, yet it is closed and released like an open one, since
    // Read hands its ownership to the caller.
    next->Close();
    next->Release();
  }
}

}  // namespace

namespace {

// Asks the work to stop as soon as it begins, so a reader that checks the request stops at
// its first check, far before its end.
class CancelAtOnceSink : public ZEMProgress::Sink {
 public:
  // The request comes from the begin call, so the reader needs no report of its own to be
  // canceled, only a check of the request.
  void OnProgressBegin(const ZEMUnicodeString&, std::int64_t) override { ZEMProgress::RequestCancel(); }
  void OnProgressUpdate(const ZEMUnicodeString&, std::int64_t, std::int64_t) override {}
  void OnProgressEnd() override {}
};

// The line a "NAME:LINE:..." message names, or 0.
long LineOf(const std::string& message, const std::string& name) {
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix. For "big.stp:120: text" the number is read from index 8 and gives 120; without digits
  // there, strtol gives 0 too.
  if (message.rfind(name + ":", 0) != 0) return 0;
  return std::strtol(message.c_str() + name.size() + 1, nullptr, 10);
}

}  // namespace

TEST(ReaderCancel, StepAndCsvReadsStopAtTheRequest) {
  // More than a megabyte of entities, so the STEP scan passes its first check.
  std::string step = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nENDSEC;\nDATA;\n";
  // Entities from 10000 on take 48 bytes each, and the whole text comes to about 1.9 million
  // bytes. The first megabyte ends near entity 22300, so a scan that stops there is well below the
  // limit of 30000 lines checked further down.
  const int entities = 40000;
  for (int i = 1; i <= entities; ++i)
    step += "#" + std::to_string(i) + "=PRODUCT('P" + std::to_string(i) + "','a part name','',(#1));\n";
  step += "ENDSEC;\nEND-ISO-10303-21;\n";
  ASSERT_GT(step.size(), std::size_t{1} << 20);
  std::string csv = "Level,Item\n0,A\n";
  const int rows = 2000;
  for (int i = 0; i < rows; ++i) csv += "1,P" + std::to_string(i) + "\n";

  CancelAtOnceSink sink;
  // One sink serves both tasks. Each task begins anew and so raises its own request, and the check
  // between them shows that the first did not carry over.
  ZEMProgress::ScopedSink scoped(&sink);
  {
    ZEMProgress task(ZEMUnicodeString("reading"), 0, true);
    nlohmann::json document;
    ZEMUnicodeString error;
    EXPECT_FALSE(ZEMPLMStepReader::ReadText(step, "big.stp", document, error));
    const std::string message = error.ToUtf8();
    EXPECT_NE(message.find("canceled"), std::string::npos) << message;
    const long line = LineOf(message, "big.stp");
    EXPECT_GT(line, 0) << message;
    EXPECT_LT(line, entities * 3 / 4) << "the scan stopped at its first check (a megabyte in): " << message;
  }
  EXPECT_FALSE(ZEMProgress::IsCancelRequested()) << "the request ends with the task";
  {
    ZEMProgress task(ZEMUnicodeString("reading"), 0, true);
    nlohmann::json document;
    ZEMUnicodeString error;
    EXPECT_FALSE(ZEMPLMCsvReader::ReadText(csv, "big.csv", ZEMPLMCsvOptions(), document, error, nullptr));
    const std::string message = error.ToUtf8();
    EXPECT_NE(message.find("canceled"), std::string::npos) << message;
    const long line = LineOf(message, "big.csv");
    EXPECT_GT(line, 0) << message;
    // The limit is 1000 of some 2000 lines: far enough from the end to prove an early stop without
    // fixing the exact line.
    EXPECT_LT(line, rows / 2) << "the reading stopped at its first row: " << message;
  }
}
