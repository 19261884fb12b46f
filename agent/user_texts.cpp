#include "agent/user_texts.h"

namespace halvorin {

const UserTexts& userTexts() {
    static const UserTexts texts;
    return texts;
}

}  // namespace halvorin
