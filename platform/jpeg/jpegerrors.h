#pragma once

// libjpeg's error handling as this program uses it: an error jumps back to where the work began, with
// libjpeg's own message kept for the user's text; warnings are not shown to the user.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace sorvan::jpegerrors {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

inline void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, manager->text);
    std::longjmp(manager->jump, 1);
}

inline void onMessage(j_common_ptr, int) {}

} // namespace sorvan::jpegerrors
