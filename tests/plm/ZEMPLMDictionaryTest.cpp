// The dictionary services on the sample structure: kinds, display names, extensions, the
// attribute lists with their mask data, enumerations, authorised and help values.
#include "host/plm/ZEMPLMDictionary.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "host/plm/ZEMAdpProtectedDictionaryServices.h"
#include "host/plm/ZEMImmSelectClause.h"
#include "host/plm/ZEMKoltExpandServices.h"
#include "host/plm/ZEMNPXNavMetadataServices.h"
#include "host/plm/ZEMPLMCoreTypes.h"
#include "host/plm/ZEMPLMTypeDescriptor.h"
#include "host/plm/ZEMPLMTypeH.h"
#include "tests/plm/ZEMPLMTestSupport.h"

namespace {

using Dictionary = ZEMPLMSessionFixture;

// Looks the name up in the dictionary current at the time of the call. The current dictionary is
// used without a null check, so only tests that have one set may call this; the tests without a
// session build their types by name instead. The pointer is borrowed: callers here do not release
// it.
ZEMPLMType* Type(const char* name) { return ZEMPLMDictionary::GetCurrent()->FindType(name); }

// Keeps the order of the list, which the tests rely on when they look at the first and last id.
// The texts are copies, so they stay usable after the attributes are released.
std::vector<std::string> Ids(const ZEMListPtrZEMPLMAttribute& list) {
  std::vector<std::string> ids;
  for (ZEMPLMAttribute* a : list) ids.push_back(a->Id().Std());
  return ids;
}

// Gives back the one reference the caller holds on each attribute, then empties the list so that
// no pointer can be released twice. The list object itself is left alone: where a service
// allocated it, the caller still has to delete it.
void ReleaseAll(ZEMListPtrZEMPLMAttribute& list) {
  for (ZEMPLMAttribute* a : list) a->Release();
  list.RemoveAll();
}

// Three answers are told apart: S_OK when the kind is the type itself or one of its super types,
// S_FALSE when both are known but not related that way, and E_FAIL when either name is unknown.
// The relation has a direction: BikStandardPart is a BikPart, but BikPart is not a
// BikStandardPart.
TEST_F(Dictionary, IsKindOfAcrossLevelsAndCoreTypes) {
  struct Case {
    const char* type;
    const char* kind;
    HRESULT expected;
  } cases[] = {
      {"BikStandardPart", "BikStandardPart", S_OK}, {"BikStandardPart", "BikPart", S_OK},
      {"BikStandardPart", "BikProduct", S_OK},      {"BikStandardPart", "BikItem", S_OK},
      {"BikStandardPart", PLMType_CoreReference, S_OK}, {"BikStandardPart", PLMType_CoreInstance, S_FALSE},
      {"BikPart", "BikStandardPart", S_FALSE},      {"BikFolder", PLMType_CoreInstance, S_OK},
      {"BikDrawing", PLMType_CoreRepReference, S_OK}, {"BikPort", PLMType_CorePort, S_OK},
      {"BikConnection", PLMType_CoreConnection, S_OK}, {PLMType_CoreInstance, PLMType_CoreInstance, S_OK},
      {"BikCostExt", PLMType_CoreReference, S_FALSE}, {"BikPart", "NoSuchType", E_FAIL},
      {"NoSuchType", "BikPart", E_FAIL},
  };
  for (const Case& c : cases) {
    // Both sides are made from names alone, so an unknown name is not noticed here; it shows only
    // in the answer of IsKindOf.
    ZEMPLMTypeDescriptor descriptor{ZEMPLMTypeId(c.type), ZEMPLMRepositoryName_Null};
    EXPECT_EQ(descriptor.IsKindOf(ZEMPLMTypeH(c.kind, ZEMPLMRepositoryName_Null)), c.expected)
        << c.type << " kind of " << c.kind;
  }
}

TEST_F(Dictionary, AnIdentifierATypeFillsNamesThatTypeAfterAnyOther) {
  // A type's identifier reads the type's own name: refilled, it names the new type, and a
  // copy keeps naming it once the original is emptied.
  ZEMPLMTypeId id(ZEMString("NoSuchType"));
  // The identifier starts with a name no type has, so the checks below pass only if GetTypeId
  // replaces that name.
  ASSERT_EQ(Type("BikPart")->GetTypeId(id), S_OK);
  EXPECT_EQ(id.GetName(), "BikPart");
  EXPECT_EQ(id, ZEMPLMTypeId(ZEMString("BikPart")));
  ASSERT_EQ(Type("BikStandardPart")->GetTypeId(id), S_OK);
  // The copy is taken before the original is emptied. It must go on naming BikStandardPart by
  // itself, both as text and when it is resolved for IsKindOf.
  ZEMPLMTypeId copy(id);
  id = ZEMPLMTypeId();
  EXPECT_TRUE(id.IsNull());
  EXPECT_EQ(copy.GetName(), "BikStandardPart");
  EXPECT_EQ(ZEMPLMTypeDescriptor(copy).IsKindOf(ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null)), S_OK);
  // An emptied identifier answers like an unknown name, with E_FAIL rather than S_FALSE.
  EXPECT_EQ(ZEMPLMTypeDescriptor(id).IsKindOf(ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null)), E_FAIL);
}

// Walks from BikStandardPart up to the core type, noting the name and the abstract flag at each
// step, then checks meta types, the modeler name and a failing name query.
TEST_F(Dictionary, SuperTypeChainAbstractMetaAndModeler) {
  std::vector<std::string> chain;
  std::vector<HRESULT> abstract;
  ZEMVar<ZEMPLMType> t(Type("BikStandardPart"));
  while (t) {
    chain.push_back(t->GetName().Std());
    abstract.push_back(t->IsAbstract());
    // Reset to null on each turn: at the top type nothing is handed back, the variable becomes
    // null and the loop ends.
    ZEMPLMType* super = nullptr;
    t->GetSuperType(super);
    // GetSuperType hands over a reference, which Adopt takes as it is. Taking another one here
    // would leave the super type with a reference nobody gives back.
    t = ZEMVar<ZEMPLMType>::Adopt(super);
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"BikStandardPart", "BikPart", "BikProduct", "BikItem", "PLMCoreReference"}));
  // Matches the chain position by position: the two S_OK at the end belong to BikItem and
  // PLMCoreReference, so a concrete type may well have abstract super types.
  EXPECT_EQ(abstract, (std::vector<HRESULT>{S_FALSE, S_FALSE, S_FALSE, S_OK, S_OK}));
  // Starts at a value that none of the expected answers has, so a call that writes nothing is
  // noticed.
  int meta = -1;
  Type("BikInstance")->GetMetaType(meta);
  EXPECT_EQ(meta, 1);
  Type("BikPart")->GetMetaType(meta);
  EXPECT_EQ(meta, 0);
  Type("BikKit")->GetMetaType(meta);  // its own, not its super type's
  EXPECT_EQ(meta, 2);
  Type("BikShape")->GetMetaType(meta);
  EXPECT_EQ(meta, 2);
  ZEMString modeler;
  ZEMPLMTypeDescriptor folder{ZEMPLMTypeH("BikFolder", ZEMPLMRepositoryName_Null)};
  ASSERT_EQ(folder.GetModelerName(modeler), S_OK);
  EXPECT_EQ(modeler, "ARQFLD_FOLDER_REF");
  // Filled beforehand to show that a failing GetTypeName leaves the caller's text as it was.
  ZEMUnicodeString name("unchanged");
  EXPECT_LT(ZEMPLMTypeDescriptor(ZEMPLMTypeId("Nope")).GetTypeName(name), 0);
  EXPECT_EQ(name.ToUtf8(), "unchanged");
}

TEST_F(Dictionary, DisplayNamesAndExtensionsEmptyHides) {
  struct Case {
    const char* type;
    const char* display;
  } cases[] = {{"BikPart", "Part"}, {"BikStandardPart", ""}, {PLMType_CoreReference, ""},
               {"Data Vaults", "Data Vaults"}, {"BikHiddenExt", ""}};
  for (const Case& c : cases) {
    // Starts as "x", so an empty display name has to be written by the service. A type without a
    // display name is thus a success with an empty text, not a failure.
    ZEMUnicodeString display("x");
    EXPECT_EQ(ZEMNPXNavMetadataServices::GetNLSTypeName(Type(c.type), display), S_OK);
    EXPECT_EQ(display.ToUtf8(), c.display) << c.type;
  }
  // Own extensions of BikProduct, inherited by BikPart; one reference each for the caller.
  for (const char* name : {"BikProduct", "BikStandardPart"}) {
    ZEMListPtrZEMPLMType extensions;
    ASSERT_EQ(ZEMNPXNavMetadataServices::GetExtensions(Type(name), extensions), S_OK);
    std::vector<std::string> names;
    for (ZEMPLMType* e : extensions) {
      // One reference is the caller's, the other was there before the call. The Release below
      // matters to the next turn too: BikStandardPart inherits the same extension types, and a
      // reference kept from the BikProduct turn would make the count 3.
      EXPECT_EQ(e->RefCount(), 2u);
      ZEMUnicodeString display;
      ZEMNPXNavMetadataServices::GetNLSTypeName(e, display);
      // Name and display text are joined so that one comparison covers both. BikHiddenExt is still
      // listed, with nothing after the equals sign: leaving out hidden extensions is up to the
      // caller.
      names.push_back(e->GetName().Std() + "=" + display.ToUtf8());
      e->Release();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BikCostExt=Cost", "BikSupplierExt=Supplier", "BikHiddenExt="})) << name;
  }
  ZEMListPtrZEMPLMType none;
  ZEMNPXNavMetadataServices::GetExtensions(Type("BikInstance"), none);
  EXPECT_TRUE(none.IsEmpty());
}

// Compares two ways of asking for a type's attributes: the direct listing with a filter number,
// and a select clause that must be completed first. They leave out different attributes of
// BikPart.
TEST_F(Dictionary, ListedAndSelectClauseMasks) {
  // The service allocates the list and adds a reference to each attribute in it. The caller
  // therefore owes both: ReleaseAll for the attributes, then delete for the list.
  ZEMListPtrZEMPLMAttribute* listed = nullptr;
  ASSERT_EQ(ZEMNPXNavMetadataServices::ListAttributesForQuorvel(Type("BikPart"), 32, listed), S_OK);
  ASSERT_NE(listed, nullptr);
  std::vector<std::string> ids = Ids(*listed);
  // Inherited first, own after; "listed": false is left out with filter 32 only.
  EXPECT_EQ(ids.front(), "V_Name");
  EXPECT_EQ(ids.back(), "V_size");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "V_internalCode"), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "V_notes"), 1);
  ReleaseAll(*listed);
  delete listed;
  ZEMListPtrZEMPLMAttribute* all = nullptr;
  // With filter 0 V_internalCode is listed as well, which shows that the filter left it out above
  // and that the type does have it.
  ASSERT_EQ(ZEMNPXNavMetadataServices::ListAttributesForQuorvel(Type("BikPart"), 0, all), S_OK);
  ids = Ids(*all);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "V_internalCode"), 1);
  ReleaseAll(*all);
  delete all;

  // Adopt takes over the reference the new object is born with; the interface is then queried from
  // that same object, and both variables work on one clause.
  auto clause = ZEMVar<ZEMImmSelectClause>::Adopt(new ZEMImmSelectClause);
  auto select = ZEMQueryVar<ZEMIImmSelectClause>(clause);
  ASSERT_TRUE(select);
  ZEMPLMTypeId id;
  Type("BikPart")->GetTypeId(id);
  select->AddType(id);
  ZEMListPtrZEMPLMAttribute inClause;
  // The type has been added but the clause is not completed: this is a success with an empty list.
  // A type that was never added is a failure instead, as the last line of the test shows.
  EXPECT_EQ(select->GetAttributesFromType(id, inClause), S_OK);
  EXPECT_TRUE(inClause.IsEmpty()) << "a clause lists nothing before it is completed";
  EXPECT_EQ(ZEMKoltExpandServices::CompleteSelectClause(2, select), S_OK);
  ASSERT_EQ(select->GetAttributesFromType(id, inClause), S_OK);
  ids = Ids(inClause);
  // The reverse of the listing with filter 32: the completed clause drops V_notes and keeps
  // V_internalCode. The two masks are independent, so one cannot stand in for the other.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "V_notes"), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "V_internalCode"), 1);
  EXPECT_EQ(ids.front(), "V_Name");
  ReleaseAll(inClause);
  // BikInstance is a known type, but it was not added to this clause, and that alone makes the
  // call fail.
  EXPECT_LT(select->GetAttributesFromType(ZEMPLMTypeId("BikInstance"), inClause), 0);
}

TEST_F(Dictionary, AttributeKindsIdsAndDisplayNames) {
  struct Case {
    const char* id;
    AttrTypes kind;
    const char* display;
  } cases[] = {{"V_Name", AttrType_String, "Name"},          {"V_partCount", AttrType_Integer, "Part Count"},
               {"V_weight", AttrType_Real, "Weight (kg)"},   {"V_modified", AttrType_Date, "Modified"},
               {"V_purchased", AttrType_Boolean, "Purchased"}, {"V_secret", AttrType_String, ""}};
  ZEMPLMType* part = Type("BikPart");
  for (const Case& c : cases) {
    // Borrowed from the type, unlike the attributes in the lists above, so it is not released
    // here.
    ZEMPLMAttribute* a = part->FindAttribute(c.id);
    ASSERT_NE(a, nullptr) << c.id;
    AttrTypes kind{};
    EXPECT_EQ(a->GetAttributeType(kind), S_OK);
    EXPECT_EQ(kind, c.kind) << c.id;
    // Starts as "x" so that the empty display name of V_secret must really be written.
    ZEMUnicodeString display("x");
    ZEMNPXNavMetadataServices::GetNLSAttName(part, c.id, display);
    EXPECT_EQ(display.ToUtf8(), c.display);
    // GetId allocates a new string for the caller, who must delete it.
    ZEMString* id = nullptr;
    ASSERT_EQ(a->GetId(id), S_OK);
    EXPECT_EQ(*id, c.id);
    delete id;
  }
  ZEMUnicodeString display("x");
  // V_weight is an attribute of BikPart, not of BikInstance: the name is looked up within the type
  // given, and a miss is a failure.
  EXPECT_LT(ZEMNPXNavMetadataServices::GetNLSAttName(Type("BikInstance"), "V_weight", display), 0);
}

TEST_F(Dictionary, EnumerationKeysAndDisplayTexts) {
  ZEMPLMType* part = Type("BikPart");
  ZEMPLMAttribute* maturity = part->FindAttribute("V_maturity");
  EXPECT_EQ(maturity->IsEnumeration(), S_OK);
  ZEMRawCollint values;
  ZEMListValZEMString keys;
  ASSERT_EQ(maturity->GetEnumerationInfo(values, keys), S_OK);
  EXPECT_EQ(values.Size(), 4);
  EXPECT_EQ(keys, (ZEMListValZEMString{"IN_WORK", "FROZEN", "RELEASED", "OBSOLETE"}));
  ZEMIAdpType* adp = nullptr;
  // The reference obtained here is the caller's and is released once the texts have been read.
  ASSERT_EQ(ZEMPLMType::GetAdpTypeFromPLMType(part, adp), S_OK);
  std::vector<std::string> texts;
  for (const ZEMString& key : keys) {
    ZEMUnicodeString text;
    ZEMAdpProtectedDictionaryServices::GetEnumNLSValue(adp, "V_maturity", key, text);
    texts.push_back(text.ToUtf8());
  }
  // The texts follow the order of the keys, so the empty one belongs to OBSOLETE: a key may exist
  // without having a display text.
  EXPECT_EQ(texts, (std::vector<std::string>{"In Work", "Frozen", "Released", ""}));
  // An unknown key fails and leaves the caller's text alone, which tells it from a known key
  // without a text.
  ZEMUnicodeString text("kept");
  EXPECT_LT(ZEMAdpProtectedDictionaryServices::GetEnumNLSValue(adp, "V_maturity", "NOPE", text), 0);
  EXPECT_EQ(text.ToUtf8(), "kept");
  adp->Release();

  ZEMPLMAttribute* name = part->FindAttribute("V_Name");
  EXPECT_EQ(name->IsEnumeration(), S_FALSE);
  // Asking an attribute that is no enumeration for its keys is a failure, not an empty list.
  // IsEnumeration is the way to find out beforehand.
  EXPECT_LT(name->GetEnumerationInfo(values, keys), 0);
}

TEST_F(Dictionary, AuthorisedAndHelpValues) {
  ZEMPLMType* part = Type("BikPart");
  ZEMListValZEMUnicodeString values;
  ZEMListValZEMString keys;
  ZEMNPXNavMetadataServices::GetAttrAV(part->FindAttribute("V_size"), values, keys, nullptr);
  EXPECT_EQ(values, (ZEMListValZEMUnicodeString{"S", "M", "L", "XL"}));
  EXPECT_EQ(keys.Size(), 4);
  // Emptied before each further query, so that the next comparison sees only what that query has
  // put in.
  values.RemoveAll();
  EXPECT_EQ(ZEMNPXNavMetadataServices::GetAttrHV(part->FindAttribute("V_Name"), values, keys), S_OK);
  EXPECT_EQ(values, (ZEMListValZEMUnicodeString{"Frame", "Wheel", "Fork"}));
  values.RemoveAll();
  // Without help values the call fails and adds nothing to the list.
  EXPECT_LT(ZEMNPXNavMetadataServices::GetAttrHV(part->FindAttribute("V_description"), values, keys), 0);
  EXPECT_TRUE(values.IsEmpty());
  ZEMNPXNavMetadataServices::GetAttrAV(part->FindAttribute("V_description"), values, keys);
  EXPECT_TRUE(values.IsEmpty());
}

// With no dictionary to resolve against, handles are invalid, IsKindOf answers E_FAIL even for a
// core type, and listing the attributes of a null type fails. The live object count shows that
// none of these refusals leaves an object behind.
TEST(DictionaryWithoutSession, ServicesAnswerFailureNotCrash) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  EXPECT_FALSE(ZEMPLMTypeH("BikPart", ZEMPLMRepositoryName_Null).IsValid());
  ZEMPLMTypeDescriptor descriptor{ZEMPLMTypeId("BikPart")};
  EXPECT_EQ(descriptor.IsKindOf(ZEMPLMTypeH(PLMType_CoreReference, ZEMPLMRepositoryName_Null)), E_FAIL);
  ZEMListPtrZEMPLMAttribute* list = nullptr;
  EXPECT_LT(ZEMNPXNavMetadataServices::ListAttributesForQuorvel(nullptr, 32, list), 0);
  // The list pointer stays null on failure, so the caller has nothing to release or delete.
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

// The last type found is answered again without a lookup when the same name is asked: names
// of every length around the compare's words, differing in one byte at the start, the middle
// or the end, are each told from the one found before.
TEST(DictionaryLookups, TheLastTypeFoundIsToldFromNamesDifferingInOneByte) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  std::vector<std::string> names;
  for (std::size_t length : {1, 7, 8, 9, 15, 16, 17, 24}) {
    const std::string base = std::string("Tabcdefghijklmnopqrstuvwxyz").substr(0, length);
    names.push_back(base);
    // For length 7 this gives Tabcdef, #abcdef, Tab#def and Tabcde#. For length 1 the three
    // positions are the same byte, and the search below drops the repeats, since a dictionary
    // refuses a name defined twice. In all 30 names result, asked in 900 ordered pairs.
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string other = base;
      other[at] = '#';
      if (std::find(names.begin(), names.end(), other) == names.end()) names.push_back(other);
    }
  }
  {
    // Lives in a block of its own, so that it and its types are gone before the live objects are
    // counted at the end.
    ZEMPLMDictionary dictionary;
    ZEMUnicodeString error;
    for (const std::string& name : names) {
      ZEMPLMType::Definition definition;
      definition.Name = name;
      ASSERT_TRUE(dictionary.AddType(definition, {}, error)) << error.ToUtf8();
    }
    ASSERT_TRUE(dictionary.Finish(error)) << error.ToUtf8();
    // A handle made by name tells the last type found without a call: it must agree.
    ZEMPLMDictionary* current = ZEMPLMDictionary::GetCurrent();
    // A handle made by name resolves through the current dictionary, so this one is put in its
    // place for the loop. The former one is set again before the local dictionary is destroyed;
    // otherwise the current pointer would outlive it.
    ZEMPLMDictionary::SetCurrent(&dictionary);
    for (const std::string& before : names)
      for (const std::string& asked : names) {
        // Makes "before" the last type found, so the next lookup has to tell "asked" from it.
        ASSERT_TRUE(dictionary.FindType(before));
        ZEMPLMType* found = dictionary.FindType(asked);
        ASSERT_TRUE(found) << asked;
        EXPECT_EQ(found->GetName().Std(), asked) << "asked after " << before;
        // A name one byte longer than a type just found must miss: comparing only the length of
        // the found name would wrongly accept it.
        EXPECT_FALSE(dictionary.FindType(asked + "!")) << asked;
        // The lookups in between asked for other names, so "before" is found once more to give the
        // handle the same starting point.
        ASSERT_TRUE(dictionary.FindType(before));
        // Compares the type objects themselves, not only their names: handle and dictionary must
        // arrive at the same one.
        EXPECT_EQ(ZEMPLMTypeH(ZEMString(asked), ZEMPLMRepositoryName_Null).Type(), found) << "asked after " << before;
      }
    ZEMPLMDictionary::SetCurrent(current);
  }
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}

// Each set of definitions must be refused either while a type is added or when the dictionary is
// finished; the test does not care which, only that the message says what is wrong.
TEST(DictionaryChecks, BadDefinitionsAreRefusedWithTheirNames) {
  long live = ZEMBaseUnknown::GetLiveObjectCount();
  auto def = [](const char* name, const char* super) {
    ZEMPLMType::Definition d;
    d.Name = name;
    d.Super = super;
    return d;
  };
  struct Case {
    std::vector<ZEMPLMType::Definition> types;
    const char* message;
  } cases[] = {
      {{def("A", "Missing")}, "type \"A\": unknown super type \"Missing\""},
      {{def("A", "B"), def("B", "A")}, "cycle"},
      {{def("A", "PLMCoreReference"), def("A", "")}, "defined twice"},
  };
  for (auto& c : cases) {
    ZEMPLMDictionary dictionary;
    ZEMUnicodeString error;
    bool ok = true;
    // Once a call has failed the later ones are skipped, so the text keeps the first message. In
    // the cycle case A names B as its super type before B has been added.
    for (auto& t : c.types) ok = ok && dictionary.AddType(t, {}, error);
    ok = ok && dictionary.Finish(error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.ToUtf8().find(c.message), std::string::npos) << error.ToUtf8();
  }
  // A refused dictionary must give up the types it had already taken, or the count would have
  // grown.
  EXPECT_EQ(ZEMBaseUnknown::GetLiveObjectCount(), live);
}
}  // namespace
