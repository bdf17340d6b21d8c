// The words of one OBJ statement as the reader takes them: split at blanks,
// up to a '#', which starts a comment even glued to the word before it.
#pragma once

#include <cstddef>
#include <string_view>

namespace stand_in::obj {

inline bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

class Words {
public:
    explicit Words(std::string_view text) : rest_(text) {}

    bool next(std::string_view& word)
    {
        std::size_t start = 0;
        while (start < rest_.size() && is_blank(rest_[start]))
            ++start;
        if (start == rest_.size() || rest_[start] == '#')
            return false;
        std::size_t end = start;
        while (end < rest_.size() && !is_blank(rest_[end]) && rest_[end] != '#')
            ++end;
        word = rest_.substr(start, end - start);
        rest_.remove_prefix(end);
        return true;
    }

private:
    std::string_view rest_;
};

}  // namespace stand_in::obj
