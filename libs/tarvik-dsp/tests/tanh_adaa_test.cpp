#include "tarvik-dsp/tanh_adaa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/testing/sound_measures.h"

namespace tarvik::dsp {
namespace {

TEST(TanhAdaa, FollowsTanhForSlowInput) {
  // A slow sweep from -6 to 6 crosses every branch: the small-signal series, the
  // near-equal inputs and the general log-cosh difference. Each output is the mean
  // of tanh between the previous and the current input, so it tracks tanh of the midpoint.
  for (double step : {0.0005, 0.003, 0.02}) {
    SCOPED_TRACE(step);
    TanhAdaa adaa;
    adaa.reset(-6.0f);
    double previous = -6.0;
    for (double x = -6.0 + step; x <= 6.0; x += step) {
      const float y = adaa.process(static_cast<float>(x));
      const double mid = std::tanh(0.5 * (x + previous));
      // The mean over the step differs from the midpoint value by about step² · tanh''/24;
      // the small-signal series stops after the x^9 term of tanh (4.3e-6 at 0.5), and
      // the log-cosh difference loses about one float rounding divided by the step.
      ASSERT_NEAR(y, mid, 6e-6 + 2e-7 / step + step * step * 0.05) << x;
      previous = x;
    }
  }
}

TEST(TanhAdaa, StaysWithinOneForAnyInput) {
  TanhAdaa adaa;
  const float inputs[] = {0.0f, 30.0f, -30.0f, 0.2f, 1e6f, -1e6f, 0.49f, -0.49f, 3.0f, 3.0005f, -8.0f};
  for (float x : inputs) {
    const float y = adaa.process(x);
    EXPECT_TRUE(std::isfinite(y)) << x;
    EXPECT_LE(std::fabs(y), 1.0f + 1e-6f) << x;
  }
}

TEST(TanhAdaa, AliasesLessThanPlainTanh) {
  // A loud 4.1 kHz sine at 48 kHz: tanh's odd harmonics above Nyquist fold back
  // between the harmonics. The anti-aliased version keeps those folds lower.
  const double f = 4100.0 / 48000.0;
  std::vector<float> plain, adaa_out;
  TanhAdaa adaa;
  for (int i = 0; i < 16384; ++i) {
    const float x = 6.0f * static_cast<float>(std::sin(2.0 * std::numbers::pi * f * i));
    plain.push_back(std::tanh(x));
    adaa_out.push_back(adaa.process(x));
  }
  // Folded 13th and 15th harmonics: |13f - 1| and |15f - 1|.
  double plain_alias = 0.0, adaa_alias = 0.0;
  for (int h : {13, 15, 17}) {
    const double alias = std::fabs(h * f - 1.0);
    plain_alias += mosswork::testing::tone_amplitude(plain, alias);
    adaa_alias += mosswork::testing::tone_amplitude(adaa_out, alias);
  }
  EXPECT_LT(mosswork::testing::to_db(adaa_alias / plain_alias), -6.0);
}

}  // namespace
}  // namespace tarvik::dsp
