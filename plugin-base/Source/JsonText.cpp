#include <PluginBase/JsonText.h>

#include <PluginBase/UtfText.h>

#include <iterator>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace nq {

namespace {

using Json = nlohmann::json;

std::string DepthMessage(size_t byte) {
    return fmt::format("JSON nested deeper than {} levels of arrays and objects (at byte {})", kMaxJsonDepth, byte);
}

// The library's error of the same kind and position with another text.
template <typename Position>
Json::parse_error WithText(const Json::parse_error& error, const Position& position, const std::string& text) {
    return Json::parse_error::create(error.id, position, text, nullptr);
}

template <typename Position>
Json::out_of_range WithText(const Json::out_of_range& error, const Position& /*position*/, const std::string& text) {
    return Json::out_of_range::create(error.id, text, nullptr);
}

// A character iterator that keeps in `reached` how far the parser has read,
// so that a refusal made between two tokens can name its byte.
class JsonCountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    JsonCountingIterator() = default;
    JsonCountingIterator(const char* at, const char** reached) : mAt(at), mReached(reached) {}

    reference operator*() const { return *mAt; }
    JsonCountingIterator& operator++() {
        *mReached = ++mAt;
        return *this;
    }
    JsonCountingIterator operator++(int) {
        JsonCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const JsonCountingIterator& other) const { return mAt == other.mAt; }

private:
    const char* mAt = nullptr;
    const char** mReached = nullptr;
};

// Builds the document from the parser's events as the library's own builder
// does (a repeated key keeps its last value), with the open containers on a
// stack of its own: a container that would open one level past
// kMaxJsonDepth stops the parse before it exists.
class BoundedJsonBuilder {
public:
    BoundedJsonBuilder(Json& root, const char* begin, const char* const& reached)
        : mRoot(root), mBegin(begin), mReached(reached) {}

    bool null() { return Scalar(nullptr); }
    bool boolean(bool value) { return Scalar(value); }
    bool number_integer(Json::number_integer_t value) { return Scalar(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Scalar(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) { return Scalar(value); }
    bool string(Json::string_t& value) { return Scalar(std::move(value)); }
    bool binary(Json::binary_t& value) { return Scalar(Json::binary(std::move(value))); }

    bool start_object(std::size_t /*count*/) { return Open(Json::object(), "{"); }
    bool key(Json::string_t& key) {
        Level& level = mOpen.back();
        level.member = &(*level.container)[key];
        level.key = std::move(key);
        level.hasKey = true;
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t /*count*/) { return Open(Json::array(), "["); }
    bool end_array() { return Close(); }

    // The library's parse_error or out_of_range, as its own parse throws it,
    // with a long token (a string or number of a megabyte) quoted as an
    // excerpt.
    template <typename Position, typename Error>
    bool parse_error(const Position& position, const std::string& token, const Error& error) {
        mByte = position;
        mToken = TextExcerpt(token);
        if (mToken.size() < token.size()) {
            const std::string prefix = WithText(error, position, "").what();
            std::string text = error.what();
            const std::string quoted = "'" + token + "'";
            const size_t at = text.rfind(quoted);
            if (text.starts_with(prefix) && at != std::string::npos) {
                text.replace(at, quoted.size(), "'" + mToken + "'");
                throw WithText(error, position, text.substr(prefix.size()));
            }
        }
        throw error;
    }

    void Describe(JsonReadFailure& failure) const {
        failure.at = Json::json_pointer();
        for (size_t i = 0; i < mOpen.size(); ++i) {
            const Level& level = mOpen[i];
            const bool innermost = i + 1 == mOpen.size();
            if (level.container->is_array()) {
                // An inner array's element being read is its last one.
                const size_t size = level.container->size();
                failure.at.push_back(std::to_string(innermost ? size : size - 1));
            } else if (!innermost || level.hasKey) {
                failure.at.push_back(level.key);
            }
        }
        failure.token = mToken;
        failure.byte = mByte;
    }

private:
    struct Level {
        Json* container = nullptr;
        // The member whose key was read last, while its value is read.
        Json* member = nullptr;
        std::string key;
        bool hasKey = false;
    };

    // Places a value where the parser is: the document itself, the next
    // element of the innermost array or the member of the key just read.
    Json* Put(Json&& value) {
        if (mOpen.empty()) {
            mRoot = std::move(value);
            return &mRoot;
        }
        Level& level = mOpen.back();
        if (level.container->is_array()) {
            auto& elements = level.container->get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *level.member = std::move(value);
        return level.member;
    }

    bool Scalar(Json&& value) {
        Put(std::move(value));
        ValueDone();
        return true;
    }

    bool Open(Json&& empty, const char* bracket) {
        if (mOpen.size() >= kMaxJsonDepth) {
            mByte = static_cast<size_t>(mReached - mBegin);
            mToken = bracket;
            throw JsonDepthError(mByte);
        }
        mOpen.push_back({Put(std::move(empty))});
        return true;
    }

    bool Close() {
        mOpen.pop_back();
        ValueDone();
        return true;
    }

    void ValueDone() {
        if (!mOpen.empty()) {
            mOpen.back().hasKey = false;
        }
    }

    Json& mRoot;
    const char* mBegin;
    const char* const& mReached;
    std::vector<Level> mOpen;
    std::string mToken;
    size_t mByte = 0;
};

// A string as JSON text, cut after a little more than a message shows.
std::string QuotedPrefix(std::string_view text) {
    return Json(std::string(Utf8Prefix(text, kExcerptBytes + 1)))
        .dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

JsonDepthError::JsonDepthError(size_t byte) : exception(0, DepthMessage(byte).c_str()), byte(byte) {}

Json ParseJson(std::string_view text, JsonTrailingText trailing, JsonReadFailure* failure) {
    Json document;
    const char* const begin = text.data();
    const char* reached = begin;
    BoundedJsonBuilder builder(document, begin, reached);
    try {
        Json::sax_parse(JsonCountingIterator(begin, &reached), JsonCountingIterator(begin + text.size(), &reached),
                        &builder, Json::input_format_t::json, trailing == JsonTrailingText::Refused,
                        /*ignore_comments=*/false);
    } catch (const Json::exception&) {
        if (failure != nullptr) {
            builder.Describe(*failure);
            failure->document = std::move(document);
        }
        throw;
    }
    return document;
}

bool JsonDeeperThan(const Json& value, size_t levels) {
    // Each container with the number of containers around it.
    std::vector<std::pair<const Json*, size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [container, around] = pending.back();
        pending.pop_back();
        if (!container->is_structured()) {
            continue;
        }
        if (around + 1 > levels) {
            return true;
        }
        for (const Json& element : *container) {
            if (element.is_structured()) {
                pending.emplace_back(&element, around + 1);
            }
        }
    }
    return false;
}

std::string JsonExcerpt(const Json& value) {
    // The compact text written piece by piece until it is longer than an
    // excerpt shows: at least one character per step, so the walk ends after
    // at most kExcerptBytes + 1 steps whatever the value's size or depth.
    struct Open {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Open> open;
    std::string text;
    const auto write = [&](const Json& element) {
        if (element.is_structured()) {
            text += element.is_object() ? '{' : '[';
            open.push_back({&element, element.cbegin()});
        } else if (element.is_string()) {
            text += QuotedPrefix(element.get_ref<const std::string&>());
        } else {
            text += element.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    };
    write(value);
    while (!open.empty() && text.size() <= kExcerptBytes) {
        Open& innermost = open.back();
        const Json& container = *innermost.container;
        if (innermost.next == container.cend()) {
            text += container.is_object() ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (innermost.next != container.cbegin()) {
            text += ',';
        }
        if (container.is_object()) {
            text += QuotedPrefix(innermost.next.key());
            text += ':';
        }
        const Json& element = *innermost.next;
        ++innermost.next;
        write(element);  // may grow `open`: `innermost` is not used after it
    }
    return TextExcerpt(text);
}

std::string TextExcerpt(std::string_view text) {
    if (text.size() <= kExcerptBytes) {
        return std::string(text);
    }
    return std::string(Utf8Prefix(text, kExcerptBytes)) + "...";
}

}  // namespace nq
