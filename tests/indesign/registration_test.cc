#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "platform/host/host_root.h"

namespace vexo {
namespace {

// The plug-in file as the host loads it: every class that its resources
// describe is made through the host's registry, and each of the plug-in's
// implementations comes out of it at least once.
TEST(RegistrationTest, AllNineteenClassesAndThirtyFiveImplementationsAreMadeThroughTheRegistry) {
  void* library = ::dlopen(VEXO_PLUG_IN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using GetPlugInFunction = host::CHostPlugIn* (*)();
  auto get_plug_in = reinterpret_cast<GetPlugInFunction>(::dlsym(library, "GetPlugIn"));
  ASSERT_NE(get_plug_in, nullptr);
  std::set<uint32_t> made;
  {
    std::ostringstream out;
    host::CHostRoot root(out);
    root.AddPlugIn(get_plug_in());
    const auto& classes = root.GetResources()->classes;
    EXPECT_EQ(classes.size(), 19U);
    for (const host::ClassDescription& description : classes) {
      const std::unique_ptr<host::CHostObject> object = root.CreateObject(description.class_id);
      for (const host::InterfacePair& pair : description.pairs) {
        const uint32_t id = pair.implementation_id.value();
        if ((id >> 8) != 0xE43) continue;  // the host's own
        EXPECT_NE(object->FindAs<host::CHostInterface>(pair.interface_id), nullptr) << std::hex << id;
        made.insert(id);
      }
    }
  }
  std::set<uint32_t> expected;
  for (uint32_t id = 0xE4301; id <= 0xE4325; ++id) {
    if (id != 0xE4307 && id != 0xE4308) expected.insert(id);
  }
  EXPECT_EQ(made, expected);
  EXPECT_EQ(made.size(), 35U);
}

}  // namespace
}  // namespace vexo
