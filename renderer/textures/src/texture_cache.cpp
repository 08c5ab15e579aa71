// The texture cache's replacement side: replacement decoding, the stream threads, pack loading
// and unloading, replacement checks, and the editing and saving of a single folder pack.
#include "prism/textures/texture_cache.h"

#include "platform/files.h"
#include "prism/textures/texture_decoding.h"
#include "prism/textures/texture_hash.h"
#include "prism/thread_utils.h"
#include "prism/timers.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// stb_image picks this limit up when its implementation is compiled below, so it has to be defined
// before the include. A PNG wider or taller than this fails to decode even if the device could
// hold it.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

namespace Prism {
namespace {

// Both signatures are a file's first four bytes read as a little-endian integer: a DDS file starts
// 44 44 53 20 and a PNG starts 89 50 4E 47, so the byte order looks reversed here.
constexpr uint32_t DDSSignature = 0x20534444;
constexpr uint32_t PNGSignature = 0x474E5089;
constexpr uint32_t StreamThreadPriorityIndex = 2;

// Loaded textures and pending checks are looked up by path string, so a path typed with
// backslashes has to be brought to one spelling first, as in "a\b.png" becoming "a/b.png".
std::string toForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Reads a whole pack file; false when it is missing, empty, too large or unreadable.
bool readPackFile(const FileSystem& fileSystem, const std::string& path, std::vector<uint8_t>& bytes) {
    const size_t size = fileSystem.getSize(path);
    if (size == 0 || size > MaxPackFileSize) {
        return false;
    }
    // Callers pass the same vector for file after file, and resizing keeps its capacity, so later
    // reads seldom allocate. After a failed load the contents mean nothing and must not be used.
    bytes.resize(size);
    return fileSystem.load(path, bytes.data(), size);
}

// Each stream thread loops here: take one request, read the file, decode it and copy it to the GPU
// on its own worker, then hand the finished texture to the upload thread through
// streamResultQueue. A request that fails at any step is dropped and leaves no result.
void streamThreadBody(TextureCache::StreamThread* self) {
    setCurrentThreadName("Prism Stream");
    setCurrentThreadPriority(StreamThreadPriorityIndex);
    TextureCache& cache = *self->textureCache;
    std::vector<uint8_t> bytes;
    while (self->running) {
        TextureCache::StreamDescription request;
        {
            std::unique_lock<std::mutex> lock(cache.streamDescStackMutex);
            // The count starts at the number of threads and drops only while a thread is parked in
            // the wait, so zero means that none is working. Count and stack change under one
            // mutex, which lets waitForStreamThreads see both as one consistent state.
            cache.streamDescStackActiveCount--;
            cache.streamDescStackChanged.wait(lock, [&] { return !self->running || !cache.streamDescStack.empty(); });
            cache.streamDescStackActiveCount++;
            // Requests come off the back, so the newest is served first. The stack can be empty
            // here when the thread was woken only to stop.
            if (!cache.streamDescStack.empty()) {
                request = std::move(cache.streamDescStack.back());
                cache.streamDescStack.pop_back();
            }
        }
        // An empty path means nothing was taken from the stack. Going back to the loop condition
        // is what lets a stopping thread leave; it exits with the active count still raised.
        if (request.relativePath.empty()) {
            continue;
        }

        // The file systems do not change while a stream thread is busy (see beginPackChange).
        const ElapsedTimer timer;
        const auto& fileSystems = cache.textureMap.replacementMap.fileSystems;
        const bool loaded = request.fileSystemIndex < fileSystems.size() &&
                            readPackFile(*fileSystems[request.fileSystemIndex], request.relativePath, bytes);
        // The time covers the file read alone, without decoding or GPU work, and a failed read is
        // counted too. The clamp keeps a negative timer value from turning into a huge unsigned
        // number.
        const auto elapsed = static_cast<uint64_t>(std::max<int64_t>(timer.elapsedMicroseconds(), 0));
        {
            std::lock_guard<std::mutex> lock(cache.streamPerformanceMutex);
            cache.streamLoadTimeTotal += elapsed;
            cache.streamLoadCount++;
        }
        if (!loaded) {
            continue;
        }

        RenderWorker& worker = *self->worker;
        worker.commandList->begin();
        std::unique_ptr<Texture> texture =
            TextureCache::loadTextureFromBytes(worker.device, worker.commandList.get(), bytes.data(), bytes.size(),
                                               self->uploadResource, request.relativePath);
        // The list is closed before the result is tested, so it is ready for the next begin() even
        // when decoding failed and nothing is submitted.
        worker.commandList->end();
        if (texture == nullptr) {
            continue;
        }
        worker.execute();
        // The upload buffer belongs to this thread and is handed to the next request as well, so
        // the copy must have finished before the loop goes round. It also means a queued texture
        // already has its contents.
        worker.wait();
        {
            std::lock_guard<std::mutex> lock(cache.uploadQueueMutex);
            cache.streamResultQueue.push_back(
                {std::move(texture), request.fileSystemIndex, request.relativePath, request.pinned});
        }
        cache.uploadQueueChanged.notify_all();
    }
}

} // namespace

// The flag and the worker must be in place before the thread starts: the body tests running at
// once and would leave immediately if it were false, and it uses the worker without a check.
TextureCache::StreamThread::StreamThread(TextureCache* cache) : textureCache(cache) {
    running = true;
    worker = std::make_unique<RenderWorker>(cache->directWorker->device, "Prism Stream Worker",
                                            facet::RenderCommandListType::COPY);
    thread = std::thread(streamThreadBody, this);
}

TextureCache::StreamThread::~StreamThread() {
    {
        // Taking the mutex orders the store before the waiting thread's next look at the flag.
        std::lock_guard<std::mutex> lock(textureCache->streamDescStackMutex);
        running = false;
    }
    textureCache->streamDescStackChanged.notify_all();
    // The join comes before the resets because the thread may still be finishing a request that
    // records into the worker and copies from uploadResource.
    thread.join();
    uploadResource.reset();
    worker.reset();
}

TextureCache::TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamThreadCount,
                           ShaderLibrary* shaderLibrary)
    : shaderLibrary(shaderLibrary), directWorker(directWorker), copyWorker(copyWorker) {
    if (shaderLibrary->textureDecode.isEmpty()) {
        setupTextureDecodeShader(*shaderLibrary, directWorker->device, facet::RenderShaderFormat::SPIRV);
    }
    loaderCommandList = copyWorker->commandQueue->createCommandList();
    loaderCommandFence = copyWorker->device->createCommandFence();
    uploadSemaphore = directWorker->device->createCommandSemaphore();
    facet::RenderPoolDesc poolDesc;
    poolDesc.heapType = facet::RenderHeapType::UPLOAD;
    poolDesc.minBlockCount = 0;
    poolDesc.maxBlockCount = 0;
    poolDesc.useLinearAlgorithm = true;
    poolDesc.allowOnlyBuffers = true;
    uploadResourcePool = directWorker->device->createPool(poolDesc);

    // The flag is raised before the thread starts so that a destructor running at once still
    // finds a thread to stop.
    uploadThreadRunning = true;
    uploadThread = std::thread(&TextureCache::uploadThreadLoop, this);
    // The full count is set before the first thread exists, since each thread subtracts itself
    // when it first reaches its wait. Until then it counts as busy, so a wait issued early does
    // not return too soon.
    streamDescStackActiveCount = static_cast<int32_t>(streamThreadCount);
    try {
        for (uint32_t i = 0; i < streamThreadCount; i++) {
            streamThreads.push_back(std::make_unique<StreamThread>(this));
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(streamDescStackMutex);
            // Threads that were never created will never subtract themselves, so their share is
            // removed here; otherwise the wait below would not end. With 4 requested and 2 created
            // before the throw, 2 is taken off and the two live threads bring the rest to zero.
            streamDescStackActiveCount -= static_cast<int32_t>(streamThreadCount - streamThreads.size());
        }
        waitForStreamThreads(true);
        streamThreads.clear();
        // A constructor that throws gets no destructor call, and destroying a std::thread that is
        // still joinable ends the program, so the upload thread has to be joined before the
        // exception goes on.
        stopUploadThread();
        throw;
    }
}

TextureCache::~TextureCache() {
    // The wait must come before the threads are destroyed, because a thread that exits leaves the
    // active count raised and a later wait would never return. All threads are joined before any
    // GPU object they could be using is released.
    waitForStreamThreads(true);
    streamThreads.clear();
    stopUploadThread();
    descriptorSets.clear();
    tmemUploadResources.clear();
    replacementUploadResources.clear();
    uploadResourcePool.reset();
    uploadSemaphore.reset();
    loaderCommandFence.reset();
    loaderCommandList.reset();
}

// Joins the upload thread if it is still joinable, so a second call does no harm. The caller must
// not hold uploadQueueMutex, which is taken here and which the waking thread needs.
void TextureCache::stopUploadThread() {
    {
        // Taking the mutex orders the store before the waiting thread's next look at the flag.
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        uploadThreadRunning = false;
    }
    uploadQueueChanged.notify_all();
    if (uploadThread.joinable()) {
        uploadThread.join();
    }
}

namespace {

// Whether an image of (width, height) that takes `decodedBytes` once decoded may become a texture;
// a refused one is reported by its file name.
bool acceptedImageSize(facet::RenderDevice* device, const std::string& name, uint64_t width, uint64_t height,
                       uint64_t decodedBytes) {
    // A reported limit of zero is taken as "no limit known" and skips the side check; the byte
    // limit below still applies.
    const uint64_t limit = device->getCapabilities().maxTextureSize;
    if (limit != 0 && (width > limit || height > limit)) {
        std::fprintf(stderr,
                     "Image \"%s\" is %llux%llu, larger than this device's largest texture of %llu "
                     "pixels a side; it is not used.\n",
                     name.c_str(), static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                     static_cast<unsigned long long>(limit));
        return false;
    }
    if (decodedBytes > MaxDecodedTextureBytes) {
        std::fprintf(stderr,
                     "Image \"%s\" decodes to %llu bytes, more than the %llu MiB a texture may take; "
                     "it is not used.\n",
                     name.c_str(), static_cast<unsigned long long>(decodedBytes),
                     static_cast<unsigned long long>(MaxDecodedTextureBytes >> 20));
        return false;
    }
    return true;
}

} // namespace

// Picks the decoder from the file's content, not its name; the name serves only for messages. The
// command list must be open, and uploadResource must stay alive until the GPU has run that list,
// because the recorded copies read from it. Null is returned for short, unknown, oversized or
// undecodable data.
std::unique_ptr<Texture> TextureCache::loadTextureFromBytes(facet::RenderDevice* device,
                                                            facet::RenderCommandList* commandList, const uint8_t* bytes,
                                                            size_t size,
                                                            std::unique_ptr<facet::RenderBuffer>& uploadResource,
                                                            const std::string& name) {
    if (bytes == nullptr || size < 4) {
        return nullptr;
    }
    auto texture = std::make_unique<Texture>();
    uint32_t signature = 0;
    std::memcpy(&signature, bytes, 4); // little-endian host
    if (signature == DDSSignature) {
        // The layout is worked out from the header first, so that a malformed or oversized file is
        // refused before a GPU resource is made for it.
        DDSUploadLayout layout;
        if (!computeDDSUploadLayout(bytes, size, layout) ||
            !acceptedImageSize(device, name, layout.width, layout.height, layout.totalBytes)) {
            return nullptr;
        }
        if (texture->setDDS(device, commandList, bytes, size, uploadResource)) {
            return texture;
        }
    } else if (signature == PNGSignature && size <= size_t(INT_MAX)) {
        // The header chunk gives the size (big-endian, after the 8-byte signature and the chunk's
        // length and type), so an oversized image is refused before it is decoded.
        const auto bigEndian = [&](size_t at) {
            return (uint64_t(bytes[at]) << 24) | (uint64_t(bytes[at + 1]) << 16) | (uint64_t(bytes[at + 2]) << 8) |
                   uint64_t(bytes[at + 3]);
        };
        // 24 bytes is the least that holds both sizes: 8 for the signature, 4 for the chunk
        // length, 4 for its type, then 4 each for width and height.
        if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
            return nullptr;
        }
        const uint64_t headerWidth = bigEndian(16);
        const uint64_t headerHeight = bigEndian(20);
        // The decoder is asked for four bytes a pixel below, hence the factor: a 1024x512 image
        // counts as 2,097,152 bytes whatever channels the file stores. Without this check the size
        // would be known only after the pixels had been allocated.
        if (!acceptedImageSize(device, name, headerWidth, headerHeight, headerWidth * headerHeight * 4)) {
            return nullptr;
        }
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
        if (pixels != nullptr) {
            // Rows are tightly packed, so the pitch is width times 4. The pixels are freed right
            // after this call, so setRGBA8 must not keep the pointer.
            texture->setRGBA8(device, commandList, pixels, uint32_t(width), uint32_t(height), uint32_t(width) * 4,
                              uploadResource);
            stbi_image_free(pixels);
            return texture;
        }
    }
    return nullptr;
}

// Records one texture per new path, with all its levels copied out of a single upload buffer. It
// only records: the caller submits the list and must keep uploadBuffer alive until the GPU is
// done. False means the file did not parse, and nothing was created or registered.
bool TextureCache::loadLowMipCache(facet::RenderDevice* device, facet::RenderCommandList* commandList,
                                   const uint8_t* bytes, size_t size,
                                   std::unique_ptr<facet::RenderBuffer>& uploadBuffer,
                                   std::unordered_map<std::string, ReplacementMap::LowMipTexture>& lowMipTextures,
                                   uint64_t& totalBytes) {
    std::vector<LowMipCacheRecord> records;
    if (!parseLowMipCache(bytes, size, records)) {
        return false;
    }
    facet::RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = facet::RenderHeapType::UPLOAD;
    uploadBuffer = device->createBuffer(desc);
    // The whole file goes into the buffer unchanged, so each level's dataOffset within the file is
    // also its offset in the buffer.
    std::memcpy(uploadBuffer->map(), bytes, size);
    uploadBuffer->unmap();

    // Register each path once: a later record of a path met before is skipped like a newer pack's.
    std::vector<std::pair<std::string, std::unique_ptr<Texture>>> made;
    std::set<std::string> seen;
    for (const LowMipCacheRecord& record : records) {
        if (lowMipTextures.contains(record.path) || !seen.insert(record.path).second) {
            continue;
        }
        auto texture = std::make_unique<Texture>();
        const auto levelCount = static_cast<uint32_t>(record.levels.size());
        facet::RenderTextureDesc textureDesc;
        textureDesc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
        textureDesc.width = record.width;
        textureDesc.height = record.height;
        textureDesc.depth = 1;
        textureDesc.mipLevels = levelCount;
        textureDesc.arraySize = 1;
        textureDesc.format = static_cast<facet::RenderFormat>(record.renderFormat);
        texture->texture = device->createTexture(textureDesc);
        texture->format = record.renderFormat;
        texture->width = record.width;
        texture->height = record.height;
        texture->mipmaps = levelCount;
        texture->memorySize = record.memorySize;
        // The texture has to be in the copy destination layout before the copies below are
        // recorded.
        const facet::RenderTextureBarrier barrier{texture->texture.get(), facet::RenderTextureLayout::COPY_DEST};
        commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        const uint32_t elementSize = std::max(facet::RenderFormatSize(textureDesc.format), 1u);
        const uint32_t blockWidth = record.renderFormat >= 54 ? 4 : 1;
        for (uint32_t j = 0; j < levelCount; j++) {
            const LowMipCacheLevel& level = record.levels[j];
            // The footprint wants the row length in texels, while the file gives bytes. A pitch of
            // 256 with 8-byte elements of 4 texels makes 32 elements, so 128 texels; with 4-byte
            // single-texel elements it makes 64.
            const uint32_t rowWidth = (level.rowPitch + elementSize - 1) / elementSize * blockWidth;
            commandList->copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(texture->texture.get(), j),
                                           facet::RenderTextureCopyLocation::PlacedFootprint(
                                               uploadBuffer.get(), textureDesc.format, std::max(1u, record.width >> j),
                                               std::max(1u, record.height >> j), 1, rowWidth, level.dataOffset));
        }
        totalBytes += texture->memorySize;
        made.emplace_back(record.path, std::move(texture));
    }
    for (auto& [path, texture] : made) {
        lowMipTextures[path] = ReplacementMap::LowMipTexture{std::move(texture), false};
    }
    return true;
}

// Requests are served newest first. All waiting threads are woken, and those that find the stack
// empty again go back to waiting.
void TextureCache::pushStreamRequest(const StreamDescription& description) {
    {
        std::lock_guard<std::mutex> lock(streamDescStackMutex);
        streamDescStack.push_back(description);
    }
    streamDescStackChanged.notify_all();
}

// Polls until the stack is empty and every stream thread is parked. With clearStack, requests not
// yet started are dropped, but those in progress still finish and may queue results. The caller
// must not hold uploadQueueMutex, since a finishing thread needs it.
void TextureCache::waitForStreamThreads(bool clearStack) {
    if (clearStack) {
        std::lock_guard<std::mutex> lock(streamDescStackMutex);
        streamDescStack = {};
    }
    while (true) {
        {
            std::lock_guard<std::mutex> lock(streamDescStackMutex);
            if (streamDescStack.empty() && streamDescStackActiveCount <= 0) {
                return;
            }
        }
        sleepMilliseconds(1);
    }
}

// Average file read time in microseconds, rounded down: 1000 over 3 loads gives 333. It is zero
// before the first load and starts afresh with every pack change.
uint64_t TextureCache::getAverageStreamLoadTime() {
    std::lock_guard<std::mutex> lock(streamPerformanceMutex);
    return streamLoadCount == 0 ? 0 : streamLoadTimeTotal / streamLoadCount;
}

// The caller holds textureMapMutex. Textures stop using their replacements before the replacement
// map itself is emptied.
void TextureCache::clearReplacementsLocked() {
    textureMap.clearReplacements();
    textureMap.replacementMap.clear(textureMap.evictedTextures);
}

// Pack tables change only while no batch runs: a batch reads pack files and indexes the per-pack
// tables outside textureMapMutex, and the stream threads read the file systems without it.
class TextureCache::PackChange {
public:
    // Tying the pause to a scope resumes uploads on every way out, including the early returns and
    // exceptions of a pack load.
    explicit PackChange(TextureCache& cache) : cache(cache) { cache.beginPackChange(); }
    ~PackChange() { cache.endPackChange(); }
    PackChange(const PackChange&) = delete;
    PackChange& operator=(const PackChange&) = delete;

private:
    TextureCache& cache;
};

void TextureCache::beginPackChange() {
    {
        std::unique_lock<std::mutex> lock(uploadQueueMutex);
        // The flag is raised before waiting for the current batch, and under the mutex, so the
        // pause is already in force when that batch ends.
        uploadsPaused = true;
        uploadQueueFinished.wait(lock, [&] { return !uploadBatchActive; });
    }
    // No batch runs now, so no new stream request can come in.
    waitForStreamThreads(true);
    {
        std::lock_guard<std::mutex> lock(streamPerformanceMutex);
        streamLoadTimeTotal = 0;
        streamLoadCount = 0;
    }
    // The mutex is taken a second time and not held across the wait above, because stream threads
    // need it to deliver their last results. Those results and the queued checks carry indices
    // into the old pack list, which would point at other packs after the change, so both queues
    // are emptied.
    std::lock_guard<std::mutex> lock(uploadQueueMutex);
    streamResultQueue.clear();
    replacementCheckQueue.clear();
}

void TextureCache::endPackChange() {
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        uploadsPaused = false;
    }
    uploadQueueChanged.notify_all();
}

void TextureCache::clearReplacementDirectories() {
    // Declared before the map lock and so destroyed after it: uploads resume only once
    // textureMapMutex has been released. loadReplacementDirectories relies on the same order.
    const PackChange change(*this);
    std::lock_guard<std::mutex> lock(textureMapMutex);
    clearReplacementsLocked();
}

bool TextureCache::loadReplacementDirectory(const ReplacementPackLocation& location) {
    return loadReplacementDirectories({location});
}

// Replaces the whole set of packs. The old ones are cleared first, so a false return leaves no
// replacements active. Packs later in the list take precedence. The file systems, path maps, hash
// versions and other per-pack tables are parallel arrays sharing one index.
bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementPackLocation>& locations) {
    const PackChange change(*this);
    std::lock_guard<std::mutex> mapLock(textureMapMutex);
    clearReplacementsLocked();
    ReplacementMap& replacementMap = textureMap.replacementMap;
    replacementMap.packLocations = locations;
    // Edits act on this load's database only, never on a previous pack's.
    replacementMap.database = ReplacementDatabase{};

    std::vector<std::unique_ptr<FileSystem>> fileSystems;
    bool editable = false;
    for (const ReplacementPackLocation& location : locations) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(location.path, error);
        // A missing path falls through to the last branch and returns false, while other failures,
        // such as denied access, are thrown.
        if (error && error != std::errc::no_such_file_or_directory) {
            throw std::filesystem::filesystem_error("status", location.path, error);
        }
        if (std::filesystem::is_regular_file(status)) {
            std::unique_ptr<FileSystem> zip = FileSystemZip::create(location.path, location.basePath);
            if (zip == nullptr) {
                std::fprintf(stderr, "Failed to load file system as a pack for replacements.\n");
                return false;
            }
            fileSystems.push_back(std::move(zip));
        } else if (std::filesystem::is_directory(status)) {
            if (!std::filesystem::is_directory(location.path, error)) {
                std::fprintf(stderr, "Failed to load file system as a directory for replacements.\n");
                return false;
            }
            fileSystems.push_back(std::make_unique<FileSystemDirectory>(location.path));
            // Only a folder loaded on its own can be edited, which is why the editing methods can
            // use index 0 throughout. A zip file, or a folder among several packs, stays
            // read-only.
            editable = locations.size() == 1;
        } else {
            std::fprintf(stderr, "Failed to identify what type of filesystem the path is.\n");
            return false;
        }
    }

    const size_t packCount = fileSystems.size();
    std::vector<ReplacementResolvedPathMap> resolvedPathMaps(packCount);
    // A pack whose database is absent or malformed, or uses a newer hash version than this code
    // knows, keeps version 0.
    std::vector<uint32_t> hashVersions(packCount, 0);
    std::vector<ReplacementPathSet> requestedPaths(packCount);
    std::set<uint32_t> versionsInUse;
    std::vector<std::unique_ptr<facet::RenderBuffer>> lowMipUploads;
    uint64_t lowMipBytes = 0;
    std::vector<uint8_t> bytes;

    loaderCommandList->begin();
    try {
        // Packs are walked from last to first because loadLowMipCache keeps the first texture it
        // meets for a path; this way the later pack's version wins.
        for (size_t i = packCount; i-- > 0;) {
            const FileSystem& fileSystem = *fileSystems[i];
            if (readPackFile(fileSystem, ReplacementDatabaseFilename, bytes)) {
                try {
                    ReplacementDatabase database = parseReplacementDatabase(bytes.data(), bytes.size());
                    const uint32_t version = database.configuration.hashVersion;
                    if (version <= CurrentTextureHashVersion) {
                        database.resolvePaths(fileSystem, uint32_t(i), resolvedPathMaps[i], &requestedPaths[i]);
                        hashVersions[i] = version;
                        versionsInUse.insert(version);
                        // The move has to come after resolvePaths, which still needs the
                        // database's contents.
                        if (editable) {
                            replacementMap.database = std::move(database);
                        }
                    }
                } catch (const nlohmann::json::exception& exception) {
                    std::fprintf(stderr, "JSON parsing error: %s\n", exception.what());
                }
            }
            if (readPackFile(fileSystem, ReplacementLowMipCacheFilename, bytes)) {
                std::unique_ptr<facet::RenderBuffer> upload;
                if (!loadLowMipCache(copyWorker->device, loaderCommandList.get(), bytes.data(), bytes.size(), upload,
                                     replacementMap.lowMipTextures, lowMipBytes)) {
                    std::fprintf(stderr, "Failed to load low mip cache.\n");
                }
                if (upload != nullptr) {
                    // The recorded copies read from these buffers, so they are collected and
                    // released only after the GPU wait below.
                    lowMipUploads.push_back(std::move(upload));
                }
            }
        }
    } catch (...) {
        loaderCommandList->end(); // a folder walk error: leave the list closed for the next load
        throw;
    }
    loaderCommandList->end();
    // With no low mip texture registered there is nothing in the list worth submitting, so both
    // the submission and the wait are skipped.
    if (!replacementMap.lowMipTextures.empty()) {
        const facet::RenderCommandList* list = loaderCommandList.get();
        copyWorker->commandQueue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, loaderCommandFence.get());
        waitForGpu(copyWorker->device, copyWorker->commandQueue.get(), loaderCommandFence.get(), copyWorker->name);
        replacementMap.usedBytes += lowMipBytes;
        replacementMap.cachedBytes += lowMipBytes;
    }
    lowMipUploads.clear();

    replacementMap.fileSystems = std::move(fileSystems);
    replacementMap.resolvedPathMaps = std::move(resolvedPathMaps);
    replacementMap.fileSystemHashVersions = std::move(hashVersions);
    replacementMap.requestedPaths = std::move(requestedPaths);
    replacementMap.pendingChecks.assign(packCount, {});
    // The set removes duplicates, so checkTextureReplacement hashes a texture once per version and
    // not once per pack: three packs using two versions need two keys.
    replacementMap.hashVersionsInUse.assign(versionsInUse.begin(), versionsInUse.end());
    replacementMap.databaseEditable = editable;

    bool anyPreload = false;
    {
        std::lock_guard<std::mutex> lock(streamDescStackMutex);
        for (size_t i = 0; i < packCount; i++) {
            for (const std::string& path : replacementMap.requestedPaths[i]) {
                // The last field marks the texture as pinned, and the flag travels with the result
                // to the upload queue.
                streamDescStack.push_back({uint32_t(i), path, true});
                anyPreload = true;
            }
        }
    }
    if (anyPreload) {
        streamDescStackChanged.notify_all();
        // Blocks until every preload has been read and copied. textureMapMutex is held meanwhile,
        // which works because the stream threads never take it. The results stay queued until
        // uploads resume.
        waitForStreamThreads(false);
    }
    recheckReplacements(true, 0);
    return true;
}

// The hash is looked up as given in each pack's map, so it must already be in the form that pack's
// keys use.
bool TextureCache::hasReplacement(uint64_t hash) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    for (const ReplacementResolvedPathMap& map : textureMap.replacementMap.resolvedPathMaps) {
        if (map.contains(hash)) {
            return true;
        }
    }
    return false;
}

// Appends at most one check, from the last pack that knows the texture. The caller holds whatever
// mutex guards the checks vector. A filterHash of zero means no filter; otherwise it is compared
// with the key in the pack's own hash version, not with the current hash.
void TextureCache::checkTextureReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                                           const LoadTile& loadTile, const std::vector<uint8_t>& bytesTMEM,
                                           bool decodeTMEM, std::vector<ReplacementResolvedPath>& checks,
                                           uint64_t filterHash) {
    const ReplacementMap& replacementMap = textureMap.replacementMap;
    const auto keyForVersion = [&](uint32_t version) {
        // Packs made with an older hash version need the key computed again from the texture's
        // TMEM bytes. Without a full copy of those bytes, the current hash is used.
        if (decodeTMEM && version < CurrentTextureHashVersion && bytesTMEM.size() >= TMEMSize) {
            return hashTMEMTexture(bytesTMEM.data(), loadTile, uint16_t(width), uint16_t(height), tlut, version);
        }
        return hash;
    };
    std::vector<std::pair<uint32_t, uint64_t>> keys;
    for (uint32_t version : replacementMap.hashVersionsInUse) {
        keys.emplace_back(version, keyForVersion(version));
    }
    for (size_t i = replacementMap.resolvedPathMaps.size(); i-- > 0;) {
        const uint32_t version = replacementMap.fileSystemHashVersions[i];
        uint64_t key = hash;
        for (const auto& [keyVersion, keyValue] : keys) {
            if (keyVersion == version) {
                key = keyValue;
            }
        }
        if (filterHash != 0 && key != filterHash) {
            continue;
        }
        const auto found = replacementMap.resolvedPathMaps[i].find(key);
        if (found != replacementMap.resolvedPathMaps[i].end()) {
            ReplacementResolvedPath check = found->second;
            // The stored record may carry an older version's key, but the texture itself is known
            // by its current hash, so the check is given that one.
            check.hash = hash;
            checks.push_back(std::move(check));
            return;
        }
    }
}

// Queues a check for every live texture that some pack replaces. Callers hold textureMapMutex and
// uploadQueueMutex is taken inside it; taking the two in the opposite order elsewhere could
// deadlock.
void TextureCache::recheckReplacements(bool clearPending, uint64_t filterHash) {
    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        if (clearPending) {
            replacementCheckQueue.clear();
        }
        // The textures and hashes arrays run in parallel, and a slot without a texture is null and
        // skipped.
        for (size_t i = 0; i < textureMap.textures.size(); i++) {
            const Texture* texture = textureMap.textures[i].get();
            if (texture != nullptr) {
                checkTextureReplacement(textureMap.hashes[i], texture->width, texture->height, texture->tlut,
                                        texture->loadTile, texture->bytesTMEM, texture->decodeTMEM,
                                        replacementCheckQueue, filterHash);
            }
        }
    }
    uploadQueueChanged.notify_all();
}

// Adds or replaces one entry in the editable pack and shows it without a reload. The file must
// exist in the pack and decode, or false is returned and the database is unchanged.
bool TextureCache::addReplacement(uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    // Both waits come before textureMapMutex is taken, so other threads are not kept from it while
    // they finish their work.
    waitForStreamThreads(false);
    waitForUploads();
    std::lock_guard<std::mutex> mapLock(textureMapMutex);
    ReplacementMap& replacementMap = textureMap.replacementMap;
    if (!replacementMap.databaseEditable || replacementMap.fileSystems.empty()) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readPackFile(*replacementMap.fileSystems[0], relativePath, bytes)) {
        return false;
    }
    const std::string path = toForwardSlashes(relativePath);
    const bool alreadyLoaded = replacementMap.getLoadedTexture(0, path) != nullptr;
    std::unique_ptr<Texture> texture;
    if (!alreadyLoaded) {
        std::unique_ptr<facet::RenderBuffer> upload;
        loaderCommandList->begin();
        texture =
            loadTextureFromBytes(copyWorker->device, loaderCommandList.get(), bytes.data(), bytes.size(), upload, path);
        loaderCommandList->end();
        if (texture == nullptr) {
            return false;
        }
        const facet::RenderCommandList* list = loaderCommandList.get();
        copyWorker->commandQueue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, loaderCommandFence.get());
        waitForGpu(copyWorker->device, copyWorker->commandQueue.get(), loaderCommandFence.get(), copyWorker->name);
    }

    ReplacementTexture entry;
    // The database entry names the file without its extension, while the resolved record below
    // keeps the full path needed to open it.
    entry.path = ReplacementDatabase::removeKnownExtension(path);
    entry.hashes.prism = ReplacementDatabase::hashToString(hash);
    entry.operation = ReplacementOperation::Auto;
    entry.shift = shift;
    replacementMap.database.addReplacement(entry);

    ReplacementResolvedPath record;
    record.fileSystemIndex = 0;
    record.hash = hash;
    record.relativePath = path;
    record.operation = replacementMap.database.resolveOperation(entry.path, ReplacementOperation::Auto);
    // Resolved and database values are stored side by side: the resolved ones are used for drawing
    // decisions, and the database ones let a later change of the defaults resolve the entry again.
    record.databaseOperation = ReplacementOperation::Auto;
    record.shift = replacementMap.database.resolveShift(entry.path, shift);
    record.databaseShift = shift;
    replacementMap.resolvedPathMaps[0][hash] = record;

    {
        std::lock_guard<std::mutex> lock(uploadQueueMutex);
        if (alreadyLoaded) {
            // A texture already in memory can be checked at once. Otherwise the check waits in
            // pendingChecks under its path while the new texture goes through the result queue;
            // both are added under one lock so neither is seen without the other.
            replacementCheckQueue.push_back(record);
        } else {
            streamResultQueue.push_back({std::move(texture), 0, path, false});
            replacementMap.pendingChecks[0].emplace(path, record);
        }
    }
    uploadQueueChanged.notify_all();
    return true;
}

void TextureCache::setReplacementDefaultShift(ReplacementShift shift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacementMap = textureMap.replacementMap;
    if (!replacementMap.databaseEditable) {
        return;
    }
    replacementMap.database.configuration.defaultShift = shift;
    // Entries that rely on the default are resolved afresh in the path map before the recheck,
    // which copies its records from that map.
    replacementMap.database.resolveShifts(replacementMap.resolvedPathMaps[0]);
    recheckReplacements(false, 0);
}

void TextureCache::setReplacementDefaultOperation(ReplacementOperation operation) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacementMap = textureMap.replacementMap;
    if (!replacementMap.databaseEditable) {
        return;
    }
    replacementMap.database.configuration.defaultOperation = operation;
    replacementMap.database.resolveOperations(replacementMap.resolvedPathMaps[0]);
    recheckReplacements(false, 0);
}

void TextureCache::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (!textureMap.replacementMap.databaseEditable) {
        return;
    }
    ReplacementTexture entry = textureMap.replacementMap.database.getReplacement(hash);
    // An empty hash string means the database has no entry for this texture, and a shift alone
    // does not create one.
    if (entry.hashes.prism.empty()) {
        return;
    }
    entry.shift = shift;
    updateReplacementEntry(hash, entry);
}

void TextureCache::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (!textureMap.replacementMap.databaseEditable) {
        return;
    }
    ReplacementTexture entry = textureMap.replacementMap.database.getReplacement(hash);
    if (entry.hashes.prism.empty()) {
        return;
    }
    entry.operation = operation;
    updateReplacementEntry(hash, entry);
}

// The caller holds textureMapMutex. The database entry and the resolved record are two copies of
// the same settings, so both are updated before the recheck, which is limited to textures whose
// key is this hash.
void TextureCache::updateReplacementEntry(uint64_t hash, const ReplacementTexture& entry) {
    ReplacementMap& replacementMap = textureMap.replacementMap;
    replacementMap.database.addReplacement(entry);
    if (!replacementMap.resolvedPathMaps.empty()) {
        const auto found = replacementMap.resolvedPathMaps[0].find(hash);
        if (found != replacementMap.resolvedPathMaps[0].end()) {
            ReplacementResolvedPath& record = found->second;
            record.databaseOperation = entry.operation;
            record.databaseShift = entry.shift;
            record.operation = replacementMap.database.resolveOperation(record.relativePath, entry.operation);
            record.shift = replacementMap.database.resolveShift(record.relativePath, entry.shift);
        }
    }
    recheckReplacements(false, hash);
}

void TextureCache::removeUnusedEntriesFromDatabase() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    if (textureMap.replacementMap.databaseEditable) {
        textureMap.replacementMap.removeUnusedEntriesFromDatabase();
    }
}

// The mutex is held for the whole save, so no edit can change the database while it is being
// written. False is returned if no single folder pack is loaded or if any step of the write fails.
bool TextureCache::saveReplacementDatabase() {
    std::lock_guard<std::mutex> lock(textureMapMutex);
    ReplacementMap& replacementMap = textureMap.replacementMap;
    if (!replacementMap.databaseEditable || replacementMap.packLocations.empty()) {
        return false;
    }
    const std::filesystem::path target = replacementMap.packLocations[0].path / ReplacementDatabaseFilename;
    {
        platform::OutputFile stream = platform::open_output_file_with_backup(target, std::ios::out | std::ios::binary);
        if (!stream.good()) {
            return false;
        }
        const bool saved = replacementMap.saveDatabase(stream);
        stream.close();
        // Closing flushes what is still buffered, so a full disk may show up only now; that is why
        // the stream is tested after close() and not just after writing.
        if (!saved || stream.fail()) {
            platform::discard_output_file(target); // a partial database never stays beside the pack's
            return false;
        }
    }
    // Reached only after a complete write, with the stream already closed and destroyed by the end
    // of the inner scope.
    return platform::finalize_output_file_with_backup(target);
}

} // namespace Prism
