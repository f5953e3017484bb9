#pragma once
// What the test plug-in exports, as the tests find it by name after loading the library at
// run time. The tests never link the plug-in.
class ZEMMetaClass;
class ZEMOMModule;

// Class name the plug-in enters into the class dictionary, and its factory.
inline constexpr const char ZEMTestPluginClassName[] = "ZEMTestPluginObject";
inline constexpr const char ZEMTestPluginFactoryName[] = "fctCreateZEMTestPluginObject";

// Probes: how often the registration function ran; the plug-in's module object; the
// class's meta-class retrieval, how often it asked the object modeler, whether it is set.
using ZEMTestPluginCountFunction = int (*)();
using ZEMTestPluginModuleFunction = ZEMOMModule* (*)();
using ZEMTestPluginMetaFunction = ZEMMetaClass* (*)();
inline constexpr const char ZEMTestPluginRegistrationCallsName[] =
    "ZEMTestPlugin_RegistrationCalls";
inline constexpr const char ZEMTestPluginModuleName[] = "ZEMTestPlugin_Module";
inline constexpr const char ZEMTestPluginMetaObjectName[] = "ZEMTestPlugin_MetaObject";
inline constexpr const char ZEMTestPluginRetrievalsName[] = "ZEMTestPlugin_MetaRetrievals";
inline constexpr const char ZEMTestPluginMetaSetName[] = "ZEMTestPlugin_IsMetaObjectSet";
