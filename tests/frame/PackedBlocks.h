#pragma once

// The PackedParameters part of a render state built from named byte blocks,
// as the packer lays it out (directory of u64 count, then per block u64 name
// offset, name length, data offset, size), with a view over it.

#include <PluginBase/PluginState.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frametest {

class PackedBlocks {
public:
    void Add(std::string name, std::vector<std::byte> bytes) { mBlocks.emplace_back(std::move(name), std::move(bytes)); }

    template <typename T>
    void AddRecord(std::string name, const T& record) {
        std::vector<std::byte> bytes(sizeof(T));
        std::memcpy(bytes.data(), &record, sizeof(T));
        Add(std::move(name), std::move(bytes));
    }

    // The view stays valid as long as this object and no block is added.
    const nq::PackedParametersView& View() {
        mPart.clear();
        const uint64_t count = mBlocks.size();
        uint64_t at = 8 + count * 32;
        std::vector<uint64_t> directory{count};
        std::vector<std::byte> tail;
        for (const auto& [name, bytes] : mBlocks) {
            const uint64_t nameOffset = at + tail.size();
            tail.insert(tail.end(), reinterpret_cast<const std::byte*>(name.data()),
                        reinterpret_cast<const std::byte*>(name.data()) + name.size());
            while (tail.size() % 16 != 0) {
                tail.push_back(std::byte{0});
            }
            const uint64_t dataOffset = at + tail.size();
            tail.insert(tail.end(), bytes.begin(), bytes.end());
            directory.insert(directory.end(), {nameOffset, name.size(), dataOffset, bytes.size()});
        }
        mPart.resize(directory.size() * 8);
        std::memcpy(mPart.data(), directory.data(), mPart.size());
        mPart.insert(mPart.end(), tail.begin(), tail.end());
        mView = std::make_unique<nq::PackedParametersView>(
            nq::PluginStatePart{nq::PluginStatePartType::PackedParameters, mPart.data(), mPart.size()});
        return *mView;
    }

private:
    std::vector<std::pair<std::string, std::vector<std::byte>>> mBlocks;
    std::vector<std::byte> mPart;
    std::unique_ptr<nq::PackedParametersView> mView;
};

}  // namespace frametest
