/*
 * Checks that ModelCache loads a model once, returns the same pointer for paths that differ only
 * in case, and keeps no entry when a load throws.
 */
#include "engine/resources/model_cache.h"

#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/resources/support/data_folder.h"

namespace I3D {
namespace {

constexpr const char* kTriangle =
    "[Vertices]\n0 = 0, 0, 0, 0, 0\n1 = 1, 0, 0, 1, 0\n2 = 0, 0, 1, 0, 1\n"
    "[Triangles]\n0 = 0, 1, 2\n";

class ResourcesModelCache : public ::testing::Test {
  protected:
    // The cache is static and outlives a test, so leftovers from another test would spoil the
    // counts.
    void SetUp() override { ModelCache::Clear(); }
    void TearDown() override { ModelCache::Clear(); }
    KorvexTest::DataFolder folder;
    RenderContext context;
};

TEST_F(ResourcesModelCache, LoadsOnceAndComparesPathsWithoutCase) {
    folder.Write("Models\\hull.kxm", kTriangle);
    Model* first = ModelCache::Get(context, "Models\\hull.kxm");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Vertices().Count(), 3);
    EXPECT_EQ(ModelCache::Get(context, "MODELS\\Hull.KXM"), first);
    EXPECT_EQ(ModelCache::Count(), 1);
}

TEST_F(ResourcesModelCache, AFailedLoadCachesNothing) {
    EXPECT_THROW(ModelCache::Get(context, "Models\\missing.kxm"), IEX::TextException);
    EXPECT_EQ(ModelCache::Count(), 0);
    // The path that failed is asked for again once its file exists; a remembered failure would
    // show here.
    folder.Write("Models\\missing.kxm", kTriangle);
    EXPECT_NE(ModelCache::Get(context, "Models\\missing.kxm"), nullptr);
}

}  // namespace
}  // namespace I3D
