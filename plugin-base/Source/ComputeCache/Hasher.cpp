/*
 * Gives each hashing job its own MD5 state: Update feeds bytes into the context and Final produces
 * the digest once.
 */
#include <PluginBase/ComputeCache/Hasher.h>

#include "Md5.h"

namespace nq {

class Hasher::HasherState final : public HasherBase::State {
public:
    void Update(const void* data, uint32_t size) override {
        // A finished state keeps its digest: later bytes do not change it.
        if (mFinished || size == 0) {
            return;
        }
        md5::Update(mContext, static_cast<const uint8_t*>(data), size);
    }

    // Only the first call finishes the context and stores the digest; later calls return the
    // stored one. The context is reset because md5::Final leaves it spent.
    HashDigest Final() override {
        if (!mFinished) {
            mDigest = md5::Final(mContext);
            mContext = md5::Context{};
            mFinished = true;
        }
        return mDigest;
    }

private:
    md5::Context mContext;
    bool mFinished = false;
    HashDigest mDigest{};
};

HasherBase::StatePtr Hasher::CreateState() { return StatePtr(new HasherState()); }

}  // namespace nq
