// The korvo-7b VST3 module, loaded and driven the way a VST3 host does it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "product/params/param_table.h"
#include "tools/vst3-host/vst3_host.h"

namespace mosswork::vst3::host {
namespace {

std::unique_ptr<Module> load_module() {
  auto module = Module::load(KORVO_VST3_MODULE);
  EXPECT_TRUE(module.has_value()) << (module ? "" : module.error());
  return module ? std::move(*module) : nullptr;
}

TEST(Vst3Module, PresentsOneInstrumentClassWithItsFixedId) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  IPluginFactory3* factory = module->factory();
  ASSERT_EQ(factory->countClasses(), 1);
  PClassInfo2 info{};
  ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.name, "korvo-7b");
  EXPECT_STREQ(info.vendor, "Tarvik Labs");
  EXPECT_STREQ(info.version, "0.1.4");
  EXPECT_STREQ(info.subCategories, "Instrument|Synth");
  EXPECT_STREQ(info.category, "Audio Module Class");
  const unsigned char class_id[16] = {0x73, 0xa3, 0x01, 0x9e, 0xbd, 0x29, 0x5f, 0x6b,
                                      0xb5, 0xe9, 0xb5, 0x49, 0x53, 0xa6, 0x74, 0x45};
  EXPECT_EQ(std::memcmp(info.cid, class_id, 16), 0);
}

TEST(Vst3Module, MirrorsTheParameterTable) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto instance = Instance::create(*module);
  ASSERT_TRUE(instance.has_value()) << instance.error();
  IEditController* controller = (*instance)->controller();
  const auto table = korvo::param_table();
  ASSERT_GE(controller->getParameterCount(), static_cast<int32>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    ParameterInfo p{};
    ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(i), p), kResultOk);
    const mosswork::ParamSpec& spec = table[i];
    EXPECT_EQ(p.id, spec.id);
    EXPECT_EQ(narrow(p.title), spec.name) << i;
    EXPECT_EQ((p.flags & ParameterInfo::kCanAutomate) != 0, spec.automatable) << spec.name;
    const double span = static_cast<double>(spec.max) - spec.min;
    EXPECT_NEAR(p.defaultNormalizedValue, (static_cast<double>(spec.default_value) - spec.min) / span, 1e-6)
        << spec.name;
    EXPECT_NEAR(controller->getParamNormalized(spec.id), p.defaultNormalizedValue, 1e-6) << spec.name;
  }
}

TEST(Vst3Module, StateSavedFromOneInstanceRestoresInAnother) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  auto first = Instance::create(*module);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE((*first)->start(48000.0, 256));
  testing::ParamChanges changes;
  int32 index = 0;
  changes.addParameterData(4, index)->addPoint(0, 0.25, index);  // L1 Osc 1 Level
  (*first)->process(256, nullptr, &changes);
  const std::vector<unsigned char> saved = (*first)->save_state();
  ASSERT_GE(saved.size(), 12u);
  EXPECT_EQ(std::memcmp(saved.data(), "MSWK", 4), 0);

  auto second = Instance::create(*module);
  ASSERT_TRUE(second.has_value());
  ASSERT_TRUE((*second)->load_state(saved));
  EXPECT_NEAR((*second)->controller()->getParamNormalized(4), 0.25, 1e-6);
  EXPECT_EQ((*second)->save_state(), saved) << "the state passes through byte for byte";
}

TEST(Vst3Module, HundredInstancesInARow) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  for (int i = 0; i < 100; ++i) {
    auto instance = Instance::create(*module);
    ASSERT_TRUE(instance.has_value()) << i;
    ASSERT_TRUE((*instance)->start(44100.0, 128));
    (*instance)->process(128, nullptr, nullptr);
  }
}

}  // namespace
}  // namespace mosswork::vst3::host
