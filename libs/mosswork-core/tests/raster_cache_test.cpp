/*
 * Checks how a RasterCache turns a SkinFrame's PNG variants into a pixmap at a device scale.
 * choose_variant picks the stored scale and device_size rounds the frame's design size. The chosen
 * picture is copied when its size already matches and resampled otherwise. A cache keeps the two
 * most recently used scales, draws a fallback while named assets are missing, and rebuilds
 * incomplete entries when the AssetStore generation moves on. Later tests cover per-thread stores,
 * the SkinRasterRegistry holding one raster set per Skin record, and the fatal cases: corrupt PNGs
 * and overlapping borrows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "mosswork-core/raster_cache.h"
#include "raster/draw.h"
#include "raster/png.h"

namespace mosswork {
namespace {

using raster::Color;
using raster::Pixmap;
using C8 = raster::PremultipliedColorU8;

// A PNG of one flat colour, with a marker pixel at the top left so an exact copy can be told
// from a resampled one.
std::vector<std::uint8_t> flat_png(std::uint32_t w, std::uint32_t h, C8 c) {
  // The first byte is pixel (0, 0)'s red channel, read back below as pixel(0, 0).r. Resampling
  // would blend it away, while an exact copy keeps the 7.
  Pixmap p = *Pixmap::create(w, h);
  p.fill(Color::from_rgba8(c.r, c.g, c.b, c.a));
  p.bytes()[0] = 7;
  return *raster::encode_png(p.as_ref());
}

constexpr C8 RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, blue{0, 0, 255, 255};

// Stored variants at 1.0, 1.5 and 2.0 in three colours, at their exact pixel sizes.
struct ColouredFrame {
  std::vector<std::vector<std::uint8_t>> pngs;
  SkinFrame frame;

  ColouredFrame(float w, float h) {
    frame.width = w, frame.height = h;
    const float scales[] = {1.0f, 1.5f, 2.0f};
    const C8 colours[] = {RED, GREEN, blue};
    for (int i = 0; i < 3; ++i) {
      // Each PNG is made at device_size for its own scale, e.g. 48 × 1.5 = 72 px, so a request at
      // a stored scale needs no resampling.
      const auto [pw, ph] = RasterCache::device_size(frame, scales[i]);
      pngs.push_back(flat_png(pw, ph, colours[i]));
    }
    for (int i = 0; i < 3; ++i) frame.variants.push_back(ScaledImage::embedded(scales[i], pngs[i]));
  }
};

// The centre pixel avoids the marker at (0, 0) and any softening at the edges.
C8 centre(raster::PixmapRef p) { return p.pixel(p.width() / 2, p.height() / 2); }

TEST(VariantChoice, NearestFromAboveElseBelow) {
  const float scales[] = {1.0f, 1.5f, 2.0f, 1.5f};
  struct Case {
    float wanted;
    std::optional<std::size_t> chosen;
  };
  // The rule is the smallest scale at or above the wanted one, otherwise the largest below. 1.25
  // takes 1.5 at index 1, and 1.75 and 2.0 take index 2. 2.5 finds nothing above and takes 2.0.
  // For 1.5 the first of the two equal entries wins. NaN compares with nothing and gives no
  // choice.
  const Case cases[] = {{0.5f, 0}, {1.0f, 0}, {1.25f, 1}, {1.5f, 1}, {1.75f, 2}, {2.0f, 2}, {2.5f, 2}, {NAN, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(choose_variant(scales, c.wanted), c.chosen) << c.wanted;
  // Order does not matter: 3.0 takes 2.0 at index 0, and 1.1 takes 1.5 at index 2.
  const float unordered[] = {2.0f, 1.0f, 1.5f};
  EXPECT_EQ(choose_variant(unordered, 3.0f), 0u) << "largest below when none is above";
  EXPECT_EQ(choose_variant(unordered, 1.1f), 2u);
  EXPECT_EQ(choose_variant({}, 1.0f), std::nullopt);
}

TEST(RasterCache, PicksTheVariantAboveAndResamplesToTheDeviceSize) {
  ColouredFrame knob(48.0f, 48.0f);
  AssetStore store;
  RasterCache cache(knob.frame);
  struct Case {
    float scale;
    C8 colour;
    std::uint32_t size;
  };
  // For 1.25 the green 1.5 picture (72 px) is scaled down to 48 × 1.25 = 60. Scales 2.5 and 3.0
  // scale the blue 2.0 picture up to 120 and 144, and 0.75 scales red down to 36.
  const Case cases[] = {{1.25f, GREEN, 60}, {2.5f, blue, 120}, {0.75f, RED, 36}, {1.0f, RED, 48}, {3.0f, blue, 144}};
  for (const Case& c : cases) {
    const auto image = cache.image_at(c.scale, store);
    EXPECT_EQ(image.width(), c.size) << c.scale;
    EXPECT_EQ(image.height(), c.size) << c.scale;
    EXPECT_EQ(centre(image), c.colour) << c.scale;
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), c.colour) << "resampling fills to the edge";
  }
  // Embedded variants never note a name in the store.
  EXPECT_TRUE(store.requested().empty()) << "embedded images ask for nothing";
}

TEST(RasterCache, MatchingSizesAreUsedWithoutResampling) {
  ColouredFrame knob(48.0f, 48.0f);
  AssetStore store;
  RasterCache cache(knob.frame);
  const auto image = cache.image_at(1.5f, store);
  const auto decoded = *raster::decode_png(knob.pngs[1]);
  // At 1.5 the stored green picture is 72 px, the exact device size, so it is used as decoded and
  // the marker byte survives.
  ASSERT_EQ(image.width(), 72u);
  EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), decoded.bytes().begin()))
      << "byte for byte the stored picture";
  EXPECT_EQ(image.pixel(0, 0).r, 7);
  // A stored picture of the wrong size is resampled to the exact size.
  SkinFrame odd = knob.frame;
  odd.variants = {ScaledImage::embedded(1.5f, knob.pngs[0])};  // 48 px stored for 72 px
  RasterCache odd_cache(odd);
  EXPECT_EQ(odd_cache.image_at(1.5f, store).width(), 72u);
}

TEST(RasterCache, CapSizesRoundHalfAwayFromZero) {
  // 18 × 1.25 = 22.5 and 10.8 × 1.25 = 13.5 round up to 23 and 14; 1.25 uses the green 1.5
  // picture.
  ColouredFrame cap(18.0f, 10.8f);
  AssetStore store;
  RasterCache cache(cap.frame);
  const auto image = cache.image_at(1.25f, store);
  EXPECT_EQ(image.width(), 23u);   // 22.5
  EXPECT_EQ(image.height(), 14u);  // 13.5
  EXPECT_EQ(centre(image), GREEN);
  // A 0.2 px frame rounds to no pixels at scale 1, yet device_size gives at least 1 × 1; a NaN
  // scale gives 1 × 1 as well.
  SkinFrame tiny{ImageSourceKind::embedded, {}, 0.2f, 0.2f};
  EXPECT_EQ(RasterCache::device_size(tiny, 1.0f), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  EXPECT_EQ(RasterCache::device_size(tiny, NAN), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
}

TEST(RasterCache, KeepsTheTwoMostRecentScales) {
  ColouredFrame knob(40.0f, 40.0f);
  AssetStore store;
  RasterCache cache(knob.frame);
  const std::uint8_t* first_one = cache.image_at(1.0f, store).data();
  cache.image_at(1.5f, store);
  // The hit also makes 1.0 the most recent, so building 2.0 next evicts 1.5 instead. Entries run
  // from least to most recently used.
  EXPECT_EQ(cache.image_at(1.0f, store).data(), first_one) << "a hit reuses the built image";
  cache.image_at(2.0f, store);
  ASSERT_EQ(cache.entries().size(), 2u);
  EXPECT_EQ(cache.entries()[0].scale, 1.0f);
  EXPECT_EQ(cache.entries()[1].scale, 2.0f);
  EXPECT_EQ(cache.entries()[0].pixels.as_ref().data(), first_one);
  // Coming back to 1.5 rebuilds it and drops the least recently used (1.0).
  const auto again = cache.image_at(1.5f, store);
  EXPECT_EQ(centre(again), GREEN);
  ASSERT_EQ(cache.entries().size(), 2u);
  EXPECT_EQ(cache.entries()[0].scale, 2.0f);
  EXPECT_EQ(cache.entries()[1].scale, 1.5f);
}

TEST(RasterCache, NoVariantsDrawTheFallback) {
  SkinFrame empty{ImageSourceKind::embedded, {}, 10.0f, 6.0f};
  AssetStore store;
  RasterCache skin_frame(empty);
  // With no variants the entry is the fallback at the rounded device size, 10 × 1.5 by 6 × 1.5 =
  // 15 × 9 px. It is transparent by default, and its state is 1, as for a waiting named entry.
  const RasterEntry& clear = skin_frame.entry_at(1.5f, store);
  EXPECT_EQ(clear.state, 1);
  EXPECT_EQ(clear.pixels.width(), 15u);
  EXPECT_EQ(clear.pixels.height(), 9u);
  EXPECT_EQ(clear.pixels.pixel(3, 3), (C8{0, 0, 0, 0}));
  // FACEPLATE_FALLBACK fills with an opaque colour instead; size() stays the design size.
  RasterCache background(empty, RasterCache::FACEPLATE_FALLBACK);
  EXPECT_EQ(background.image_at(1.0f, store).pixel(9, 5), (C8{32, 32, 36, 255}));
  EXPECT_EQ(background.size(), (std::pair<float, float>{10.0f, 6.0f}));
}

TEST(RasterCache, MissingAssetsAreRequestedAndRebuiltWhenTheyArrive) {
  ColouredFrame stored(20.0f, 20.0f);
  SkinFrame named{ImageSourceKind::named, {ScaledImage::named(1.0f, "knob@1"), ScaledImage::named(2.0f, "knob@2")}, 20.0f,
                  20.0f};
  AssetStore store;
  RasterCache cache(named);
  // request notes only knob@2, the name of the variant chosen for 1.5.
  cache.request(1.5f, store);
  EXPECT_EQ(store.requested(), (std::vector<std::string>{"knob@2"}));

  // entry_at notes knob@1 as well and returns the transparent 20 px fallback while that asset is
  // missing.
  const RasterEntry& waiting = cache.entry_at(1.0f, store);
  EXPECT_EQ(waiting.state, 1);
  EXPECT_EQ(waiting.pixels.pixel(5, 5).a, 0) << "the fallback until the asset arrives";
  EXPECT_EQ(store.requested(), (std::vector<std::string>{"knob@2", "knob@1"}));
  const std::uint8_t* same = cache.image_at(1.0f, store).data();
  // Without a store change the entry is returned as built.
  EXPECT_EQ(cache.image_at(1.0f, store).data(), same) << "same generation: no rebuild";

  // The 2.0 asset arrives: 1.0 still prefers its own missing asset but draws the 2.0 one.
  store.insert("knob@2", stored.pngs[2]);
  // Inserting knob@2 bumps the store generation, so the incomplete 1.0 entry is rebuilt from the
  // 2.0 picture scaled to 20 px. It stays in state 1 because its own asset is still missing.
  const RasterEntry& nearest = cache.entry_at(1.0f, store);
  EXPECT_EQ(nearest.state, 1);
  EXPECT_EQ(centre(nearest.pixels.as_ref()), blue);
  EXPECT_EQ(nearest.pixels.width(), 20u);
  // Its own asset arrives: complete, and kept across later generations.
  store.insert("knob@1", stored.pngs[0]);
  // Once knob@1 is present the entry reaches state 0. Complete entries are not rebuilt on later
  // generations and no further names are noted, as the insert of "other" below shows.
  const RasterEntry& complete = cache.entry_at(1.0f, store);
  EXPECT_EQ(complete.state, 0);
  EXPECT_EQ(centre(complete.pixels.as_ref()), RED);
  const std::uint8_t* kept = complete.pixels.as_ref().data();
  store.insert("other", {1, 2, 3});
  EXPECT_EQ(cache.image_at(1.0f, store).data(), kept);
  EXPECT_EQ(store.requested().size(), 2u);
}

TEST(AssetStore, NotesEachNameOnceAndIsPerThread) {
  AssetStore store;
  store.note("a");
  store.note("b");
  // A repeated note is dropped; names stay in first-noted order.
  store.note("a");
  EXPECT_EQ(store.requested(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.get("a"), nullptr);
  const auto generation = store.generation();
  store.insert("a", {9});
  EXPECT_GT(store.generation(), generation);
  ASSERT_NE(store.get("a"), nullptr);
  EXPECT_EQ(*store.get("a"), std::vector<std::uint8_t>{9});

  // for_thread gives the same handle on repeated calls in one thread, a different one on another
  // thread, and a new one after release_all_threads.
  const auto mine = AssetStore::for_thread();
  EXPECT_EQ(AssetStore::for_thread(), mine);
  SharedCell<AssetStore> theirs;
  std::thread([&] { theirs = AssetStore::for_thread(); }).join();
  EXPECT_NE(theirs, mine);
  AssetStore::release_all_threads();
  EXPECT_NE(AssetStore::for_thread(), mine);
}

TEST(SkinRasters, OneSetPerSkinRecord) {
  ColouredFrame a(36.0f, 36.0f);
  // Both skins share a name but are different records; the registry keys its sets by record, so
  // each gets its own set.
  const Skin knob{"knob_36", {a.frame, a.frame}, 270.0f, 15.0f};
  const Skin twin{"knob_36", {a.frame}, 270.0f, 15.0f};
  SkinRasterRegistry registry;
  const auto first = SkinRasters::get(registry, knob);
  EXPECT_EQ(SkinRasters::get(registry, knob), first);
  const auto other = SkinRasters::get(registry, twin);
  EXPECT_NE(other, first) << "equal names, different records";
  EXPECT_EQ(registry.size(), 2u);
  auto set = first->try_borrow();
  ASSERT_TRUE(set);
  // The set has one cache per frame and no scale yet. Each cache refers to the skin's own frame
  // object by address and has a transparent fallback.
  EXPECT_EQ((*set)->caches.size(), 2u);
  EXPECT_FALSE((*set)->scale.has_value());
  EXPECT_EQ(&(*set)->caches[1].frame(), &knob.frames[1]);
  EXPECT_EQ((*set)->caches[0].fallback().a, 0.0f);
  // Through the thread's own asset store.
  EXPECT_EQ(centre((*set)->caches[0].image_at(1.25f)), GREEN);
}

TEST(RasterCacheDeath, CorruptImagesAndOverlappingUseAreFatal) {
  // The threadsafe style runs each death statement in a freshly started copy of the test binary
  // rather than forking the current process with its threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // These bytes are rejected by the PNG decoder, so any variant built from them is fatal.
  const std::vector<std::uint8_t> broken{0x89, 'P', 'N', 'G', 0, 0};
  SkinFrame frame{ImageSourceKind::embedded, {ScaledImage::embedded(1.5f, broken)}, 10.0f, 10.0f};
  // The only variant is 1.5, so a request at 1.0 takes it from below. The message names its scale
  // and "(embedded)" for an embedded source.
  EXPECT_DEATH(
      {
        AssetStore store;
        RasterCache(frame).image_at(1.0f, store);
      },
      "faceplate PNG for scale 1.5 \\(embedded\\) is corrupt: ");
  SkinFrame named{ImageSourceKind::named, {ScaledImage::named(1.0f, "bad@1")}, 10.0f, 10.0f};
  // A named source puts the asset name in the message, and scale 1 prints without a decimal.
  EXPECT_DEATH(
      {
        AssetStore store;
        store.insert("bad@1", broken);
        RasterCache(named).image_at(1.0f, store);
      },
      "faceplate PNG for scale 1 \\(bad@1\\) is corrupt: ");
  // image_at without a store borrows the thread's store, which is already held here.
  EXPECT_DEATH(
      {
        const auto store = AssetStore::for_thread();
        auto held = store->try_borrow();
        RasterCache(frame).image_at(1.0f);
      },
      "asset store is already in use");
  const Skin skin{"s", {}, 270.0f, 0.0f};
  SkinRasterRegistry registry;
  const auto set = SkinRasters::get(registry, skin);
  // get borrows the set for this skin, so holding a borrow across the call is fatal.
  EXPECT_DEATH(
      {
        auto held = set->try_borrow();
        SkinRasters::get(registry, skin);
      },
      "skin raster set is already in use");
}

}  // namespace
}  // namespace mosswork
