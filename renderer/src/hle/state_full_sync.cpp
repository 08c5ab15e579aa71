// Closing a workload at full sync: the pending draw call and pair, the texture-tile checks, every
// call's shader key, the uploads, render to RAM or the TMEM replay, texture eviction, the
// per-frame values, presets and lights, the hand-over to the workload queue, the early present
// and the reset of the per-frame extensions. The GPU work goes through the installed
// FullSyncGpuInterface; without one those steps are skipped.
#include "prism/hle/interpreter.h"
#include "prism/hle/render_flags.h"
#include "prism/hle/state.h"

#include <unordered_set>

namespace Prism {

namespace {

// The bits of a preset's enabledAttributes, one per material member.
enum MaterialBit : uint32_t {
    IgnoreNormalFactor = 0,
    UvDetailScale = 1,
    ReflectionFactor = 2,
    ReflectionFresnelFactor = 3,
    RoughnessFactor = 4,
    RefractionFactor = 5,
    ShadowCatcherFactor = 6,
    SpecularColor = 7,
    SpecularExponent = 8,
    SolidAlphaMultiplier = 9,
    ShadowAlphaMultiplier = 10,
    DepthOrderBias = 11,
    ShadowRayBias = 13,
    SelfLight = 14,
    LightGroupMaskBits = 15,
    DiffuseColorMix = 16,
    RspLightDiffuseMix = 17,
    DepthDecalBias = 18,
};

constexpr uint32_t depthModeDecal = 3;

// The material a call starts from before presets apply.
DrawMaterial defaultMaterial(const DrawCall& call) {
    DrawMaterial m;
    const uint32_t depthMode = (call.omL >> 10) & 3u;
    if (depthMode == depthModeDecal) {
        m.depthOrderBias = 0.02f;
        m.depthDecalBias = 0.02f;
    } else if ((call.omL & 0x30u) == 0) {
        // Neither compared nor written to depth: a flat overlay lights itself.
        m.selfLight = {1.0f, 1.0f, 1.0f};
    }
    return m;
}

void applyMaterial(DrawMaterial& m, const PresetMaterial& preset) {
    const uint32_t bits = preset.enabledAttributes;
    const DrawMaterial& p = preset.material;
    const auto on = [bits](MaterialBit bit) { return ((bits >> bit) & 1u) != 0; };
    if (on(RspLightDiffuseMix)) m.rspLightDiffuseMix = p.rspLightDiffuseMix;
    if (on(IgnoreNormalFactor)) m.ignoreNormalFactor = p.ignoreNormalFactor;
    if (on(UvDetailScale)) m.uvDetailScale = p.uvDetailScale;
    if (on(ReflectionFactor)) m.reflectionFactor = p.reflectionFactor;
    if (on(ReflectionFresnelFactor)) m.reflectionFresnelFactor = p.reflectionFresnelFactor;
    if (on(RoughnessFactor)) m.roughnessFactor = p.roughnessFactor;
    if (on(RefractionFactor)) m.refractionFactor = p.refractionFactor;
    if (on(ShadowCatcherFactor)) m.shadowCatcherFactor = p.shadowCatcherFactor;
    if (on(SpecularColor)) m.specularColor = p.specularColor;
    if (on(SpecularExponent)) m.specularExponent = p.specularExponent;
    if (on(SolidAlphaMultiplier)) m.solidAlphaMultiplier = p.solidAlphaMultiplier;
    if (on(ShadowAlphaMultiplier)) m.shadowAlphaMultiplier = p.shadowAlphaMultiplier;
    if (on(DepthOrderBias)) m.depthOrderBias = p.depthOrderBias;
    if (on(DepthDecalBias)) m.depthDecalBias = p.depthDecalBias;
    if (on(ShadowRayBias)) m.shadowRayBias = p.shadowRayBias;
    if (on(SelfLight)) m.selfLight = p.selfLight;
    if (on(LightGroupMaskBits)) m.lightGroupMaskBits = p.lightGroupMaskBits;
    if (on(DiffuseColorMix)) m.diffuseColorMix = p.diffuseColorMix;
}

// 1 + t x (channel - 1) per channel: a tint of t = 1 takes the colour whole, 0 leaves white.
float3 tint(float t, const float4& color) {
    return {1.0f + t * (color.x - 1.0f), 1.0f + t * (color.y - 1.0f), 1.0f + t * (color.z - 1.0f)};
}

float3 multiply(const float3& a, const float3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

} // namespace

void State::setExtendedOpcode(uint8_t opcode) {
    if (ext.interpreter != nullptr) {
        ext.interpreter->extendedOpcode = opcode;
    }
}

void State::appendPresetLights(const PresetLights& preset, const PresetMaterial* material, const DrawCall* call,
                               const Workload& workload) {
    for (const auto& [name, entry] : preset.lights) {
        if (!entry.enabled) {
            continue;
        }
        PresetLightRecord light = entry.light;
        if (material != nullptr && call != nullptr) {
            const PresetMaterial& m = *material;
            const float4& prim = call->rdpParams.primColor;
            const float4& env = call->rdpParams.envColor;
            if (m.lightPrimColorTint > 0.0f) {
                const float3 t = tint(m.lightPrimColorTint, prim);
                light.diffuseColor = multiply(light.diffuseColor, t);
                light.specularColor = multiply(light.specularColor, t);
            }
            if (m.lightEnvColorTint > 0.0f) {
                const float3 t = tint(m.lightEnvColorTint, env);
                light.diffuseColor = multiply(light.diffuseColor, t);
                light.specularColor = multiply(light.specularColor, t);
            }
            const float s = m.lightScale;
            const auto& worlds = workload.drawData.worldTransforms;
            const float4x4 world = call->maxWorldMatrix < worlds.size() ? worlds[call->maxWorldMatrix]
                                                                        : float4x4::identity();
            light.position = {world.m[3][0] + s * entry.light.position.x, world.m[3][1] + s * entry.light.position.y,
                              world.m[3][2] + s * entry.light.position.z};
            float radius = s * entry.light.attenuationRadius;
            if (m.lightPrimAlphaAttenuation > 0.0f) {
                radius *= 1.0f + m.lightPrimAlphaAttenuation * (prim.w - 1.0f);
            }
            if (m.lightEnvAlphaAttenuation > 0.0f) {
                radius *= 1.0f + m.lightEnvAlphaAttenuation * (env.w - 1.0f);
            }
            light.attenuationRadius = radius;
        }
        presetLights.push_back(light);
    }
}

void State::applyPresets(Workload& w) {
    PresetLibraryInterface& library = *presetLibrary;
    const auto& lightPresets = library.lightPresets();
    presetLights.clear();
    for (const auto& [name, preset] : lightPresets) {
        if (preset.enabled) {
            appendPresetLights(preset, nullptr, nullptr, w);
        }
    }
    if (w.fbPairCount == 0) {
        return;
    }
    std::vector<const PresetMaterial*> matches;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            for (DrawCall& call : pair.projections[j].drawCalls) {
                call.material = defaultMaterial(call);
                matches.clear();
                library.matchDrawCallPresets(call, w, matches);
                for (const PresetMaterial* match : matches) {
                    if (match == nullptr) {
                        continue;
                    }
                    applyMaterial(call.material, *match);
                    call.interpolationEnabled = match->interpolationEnabled ? 1 : 0;
                    if (!match->lightPresetName.empty()) {
                        const auto found = lightPresets.find(match->lightPresetName);
                        if (found != lightPresets.end()) {
                            appendPresetLights(found->second, match, &call, w);
                        }
                    }
                }
                w.materials.push_back(call.material);
                w.materialEnabledAttributes.push_back(call.materialEnabledAttributes);
            }
        }
    }
}

void State::presentEarlyIfAsked(const Workload& closed) {
    FullSyncGpuInterface* gpu = fullSyncGpu;
    if (gpu == nullptr || gpu->presentDebugToggle() ||
        enhancementConfig().presentationMode != EnhancementConfiguration::PresentEarly || closed.fbPairCount == 0) {
        return;
    }
    std::unordered_set<uint32_t> seen;
    for (uint32_t i = closed.fbPairCount; i-- > 0;) {
        const FramebufferPair& pair = closed.fbPairs[i];
        if (!seen.insert(pair.colorImage.address).second || !pair.checkBlenderModes()) {
            continue;
        }
        for (uint32_t slot = 0; slot < 3; slot++) {
            ScanoutRecord scan;
            if (gpu->scanout(slot, scan) && scan.address == pair.colorImage.address &&
                scan.width == pair.colorImage.width && scan.siz == pair.colorImage.siz) {
                gpu->presentEarly(slot);
                return;
            }
        }
    }
}

void State::fullSync() {
    FullSyncGpuInterface* gpu = fullSyncGpu;
    flush();
    submitFramebufferPair(static_cast<uint32_t>(FlushReason::ProcessDisplayListsEnd));
    Workload& w = currentWorkload();

    if (!pendingFramebufferOperations.empty() || !pendingFramebufferDiscards.empty()) {
        if (w.fbPairCount == 0) {
            const ImageDescription& c = rdp->colorImage;
            w.addFramebufferPair(c.address, c.fmt, c.siz, c.width, rdp->depthAddress);
        }
        FramebufferPair& last = w.currentFramebufferPair();
        last.startOperations.insert(last.startOperations.end(), pendingFramebufferOperations.begin(),
                                    pendingFramebufferOperations.end());
        last.discardAddresses.insert(last.discardAddresses.end(), pendingFramebufferDiscards.begin(),
                                     pendingFramebufferDiscards.end());
        pendingFramebufferOperations.clear();
        pendingFramebufferDiscards.clear();
    }
    w.ditherNoiseStrength = frameScalar;
    w.tcMatchParams[0] = framePoint[0];
    w.tcMatchParams[1] = framePoint[1];

    const bool renderToRAM = renderToRAMOverride == 0 || renderToRAMOverride == 1 ? renderToRAMOverride == 1
                                                                                    : emulatorConfig().renderToRAM;
    RenderFlagSettings settings;
    settings.threePointFiltering = userConfig().threePointFiltering;
    settings.developerMode = userConfig().developerMode;
    settings.upscale2D = static_cast<uint32_t>(userConfig().upscale2D);
    settings.scaleLOD = enhancementConfig().scaleLOD;
    settings.hdr = gpu != nullptr && gpu->usesHDR();
    settings.sampleCountShift = sampleCountShift;

    checkTextureTiles(w);

    DrawData& dd = w.drawData;
    uint64_t faceStart = w.drawRanges[DrawData::FaceIndices].begin;
    uint64_t rawStart = w.drawRanges[DrawData::TriPosFloats].begin / 4;
    for (uint32_t p = 0; p < w.fbPairCount; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            Projection& projection = pair.projections[j];
            // The GPU side skips a projection without a scissor: give it the union of its calls'.
            if (projection.scissor.isNull()) {
                projection.scissor = projection.boundsRect;
            }
            for (uint32_t k = 0; k < projection.drawCalls.size(); k++) {
                DrawCall& call = projection.drawCalls[k];
                call.interpolationEnabled = 1;
                uint64_t& counter = projection.isTransformed() ? faceStart : rawStart;
                (projection.isTransformed() ? call.faceIndicesStart : call.rawVertexStart) =
                    static_cast<uint32_t>(counter);
                counter += 3ull * call.triangleCount;
                computeRenderParams(call, projection, pair, dd.rdpTiles, dd.callTiles, settings, {p, j, k},
                                    w.warnings);
                const uint32_t cycleType = (call.omH >> 20) & 3u;
                if (gpu != nullptr && cycleType != 3) {
                    gpu->submitShader(call.renderParams);
                }
                dd.rdpParams.push_back(call.rdpParams);
                dd.renderParams.push_back(call.renderParams);
            }
        }
    }
    dd.gpuTiles.resize(dd.rdpTiles.size());
    w.updateCounts();
    if (gpu != nullptr) {
        gpu->uploadDrawData(w);
        if (renderToRAM) {
            gpu->bindVertexProcessor(w);
        }
    }

    uint32_t loadCursor = static_cast<uint32_t>(w.drawRanges[DrawData::LoadOperations].begin);
    uint32_t tileCursor = static_cast<uint32_t>(w.drawRanges[DrawData::RdpTiles].begin);
    w.markDrawDataUploaded();
    if (gpu != nullptr) {
        gpu->waitForPipelineCreation();
    }
    if (renderToRAM && gpu != nullptr) {
        gpu->renderToRAM(*this, w, loadCursor, tileCursor);
    } else {
        for (uint32_t p = 0; p < w.fbPairCount; p++) {
            processTMEMLoads(w, w.fbPairs[p], loadCursor, tileCursor);
        }
        if (gpu != nullptr) {
            gpu->flushUploads();
        }
    }
    if (gpu != nullptr) {
        evictedHashes.clear();
        gpu->evictTextures(workloadCounter, evictedHashes);
        if (renderToRAM) {
            gpu->finishRenderToRAM(RDRAM);
            checkFramebuffersPending = true;
        }
    }

    const FullSyncFrameValues frame = gpu != nullptr ? gpu->frameValues() : FullSyncFrameValues();
    w.rate = refreshRateOverride != 0xFFFF ? refreshRateOverride : frame.detectedRate;
    if (frame.visible) {
        w.viSize[0] = frame.width;
        w.viSize[1] = frame.height;
    }
    dlCpuProfiler.end();
    dlCpuProfiler.log();
    updateScreenCpuProfiler.log();
    updateScreenCpuProfiler.clear();
    if (gpu != nullptr) {
        lastWorkloadIndex = gpu->workloadSlotIndex();
    }

    applyPresets(w);
    if (gpu != nullptr) {
        gpu->logSubmittedPairs(w);
    }

    workloadIdCounter++;
    w.workloadId = workloadIdCounter;
    w.presentId = presentId;
    w.paused = false;
    Workload& closed = w;
    if (ext.workloadQueue != nullptr) {
        ext.workloadQueue->markWorkloadReady(w);
        ext.workloadQueue->advanceToNextWorkload();
    }
    dlCpuProfiler.clear();
    dlCpuProfiler.start();

    presentEarlyIfAsked(closed);

    currentWorkload().begin(workloadCounter);
    workloadCounter++;
    if (gpu != nullptr) {
        gpu->resetForNextWorkload();
    }
    if (framebufferManager != nullptr) {
        framebufferManager->reinterpretations.clear();
    }
    clearExtendedOpcode();
    framePoint[0] = framePoint[1] = 8092.0f;
    refreshRateOverride = 0xFFFF;
    renderToRAMOverride = -1;
    inVertexTest = false;
    frameScalar = 1.0f;
    extendedAddressing = false;
    rsp->resetExtended();
    rdp->resetAlignment();
}

} // namespace Prism
