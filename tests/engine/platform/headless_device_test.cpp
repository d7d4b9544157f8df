// The device contract on the headless backend.

#include "engine/platform/d3d8_backend.h"
#include "engine/platform/support/device_contract.h"

INSTANTIATE_TEST_SUITE_P(Headless, DeviceContract,
                         ::testing::Values(I3D::PlatformBackend::Headless));
