// Default framebuffer-operation records of the framebuffer manager interface, the tile
// description hash and the empty preset library.
#include "prism/hle/services.h"

#include <xxhash.h>

namespace Prism {

// The type tag says which record of the operation is filled in; here only tileCopy is set, so a
// reader has to test the type before touching the record.
FramebufferOperation FramebufferManagerInterface::makeTileCopyOperation(uint32_t id,
                                                                        const TileCopyDescription& description) {
    FramebufferOperation op;
    op.type = FramebufferOperation::TileCopy;
    op.tileCopy.id = id;
    op.tileCopy.description = description;
    return op;
}

FramebufferOperation FramebufferManagerInterface::makeReinterpretOperation(
    uint32_t sourceId, uint8_t sourceSiz, uint8_t sourceFmt, uint32_t destinationId, uint8_t destinationSiz,
    uint8_t destinationFmt, float ulScaleS, float ulScaleT, uint32_t texelShiftS, uint32_t texelShiftT,
    uint32_t texelMaskS, uint32_t texelMaskT, uint64_t tlutHash, uint32_t tlutMode) {
    FramebufferOperation op;
    op.type = FramebufferOperation::Reinterpret;
    // A reference to the record inside op, so each assignment below lands in the value that is
    // returned.
    auto& r = op.reinterpret;
    r.sourceId = sourceId;
    r.sourceSiz = sourceSiz;
    r.sourceFmt = sourceFmt;
    r.destinationId = destinationId;
    r.destinationSiz = destinationSiz;
    r.destinationFmt = destinationFmt;
    r.ulScaleS = ulScaleS;
    r.ulScaleT = ulScaleT;
    r.texelShiftS = texelShiftS;
    r.texelShiftT = texelShiftT;
    r.texelMaskS = texelMaskS;
    r.texelMaskT = texelMaskT;
    r.tlutHash = tlutHash;
    r.tlutMode = tlutMode;
    return op;
}

// The map is a function-local static, built on the first call and kept until the program ends, so
// the returned reference stays valid and each caller shares the one empty map.
const std::map<std::string, PresetLights>& PresetLibraryInterface::lightPresets() {
    static const std::map<std::string, PresetLights> none;
    return none;
}

// Hashes the raw bytes of the struct, so equal hashes are to be expected only when two
// descriptions match byte for byte, any padding included.
uint64_t hashTileDescription(const TileCopyDescription& description) {
    return XXH3_64bits(&description, sizeof(description));
}

} // namespace Prism
