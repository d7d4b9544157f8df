#include "engine/core/random.h"

namespace I3D {

RandomGenerator& SharedRandom() {
    // Never destroyed: static destructors elsewhere may still draw numbers.
    static RandomGenerator* generator = new RandomGenerator(1);
    return *generator;
}

}  // namespace I3D
