// The game editor's texture services over the renderer's texture cache and texture manager.
#pragma once

#include "prism/inspector/game_editor.h"
#include "prism/textures/texture_cache.h"
#include "prism/textures/texture_manager.h"

namespace Prism {

// Adapts the editor's texture interface to the texture cache and texture manager. Simple requests
// are forwarded inline, while those that need a lock, a search or a conversion of results are
// defined in the source file. The editor handles shifts and operations as plain integers, and the
// setters here turn them back into the cache's enumerations. Dumping goes to the manager, and
// everything else to the cache.
class EditorTextureServices final : public EditorTextureCache {
public:
    // Neither is owned; both outlive the services.
    EditorTextureServices(TextureCache& cache, TextureManager& manager) : cache(cache), manager(manager) {}

    std::vector<std::filesystem::path> packPaths() override;
    bool singleDirectory() override;
    uint32_t hashVersion() override;
    std::filesystem::path packDirectory() override;
    uint32_t defaultShift() override;
    uint32_t defaultOperation() override;
    std::optional<EditorReplacementEntry> findReplacement(uint64_t hash) override;
    void loadPacks(const std::vector<std::filesystem::path>& paths) override;
    void saveDatabase() override { cache.saveReplacementDatabase(); }
    void removeUnusedEntries() override { cache.removeUnusedEntriesFromDatabase(); }
    void unloadPacks() override { cache.clearReplacementDirectories(); }
    void setDefaultShift(uint32_t shift) override {
        // The integer is cast as it is, so it must be the number of a ReplacementShift value, such
        // as one returned by defaultShift.
        cache.setReplacementDefaultShift(static_cast<ReplacementShift>(shift));
    }
    void setDefaultOperation(uint32_t operation) override {
        // Likewise the number of a ReplacementOperation value, as defaultOperation returns it.
        cache.setReplacementDefaultOperation(static_cast<ReplacementOperation>(operation));
    }
    void setShift(uint64_t hash, uint32_t shift) override {
        cache.setReplacementShift(hash, static_cast<ReplacementShift>(shift));
    }
    void setOperation(uint64_t hash, uint32_t operation) override {
        cache.setReplacementOperation(hash, static_cast<ReplacementOperation>(operation));
    }
    void addReplacement(uint64_t hash, const std::string& relativePath, uint32_t shift) override {
        // Takes the same shift numbering as setShift; the path goes to the cache unchanged.
        cache.addReplacement(hash, relativePath, static_cast<ReplacementShift>(shift));
    }
    bool tmemBytes(uint64_t hash, uint64_t frame, std::vector<uint8_t>& bytes) override;
    Memory memory() override;
    uint64_t averageStreamLoadMicroseconds() override { return cache.getAverageStreamLoadTime(); }
    bool isDumping() override { return manager.isDumping(); }
    void setDumpFolder(const std::filesystem::path& folder) override;

private:
    // Held by reference, so an instance stays bound to one cache and one manager for its whole
    // life.
    TextureCache& cache;
    TextureManager& manager;
};

} // namespace Prism
