// Image names in messages.
#include "tool/image_name.h"

#include "tool/text_out.h"

// Writes the path alone for a plain image, adding "#" only for members.
void printImageName(TextOut& out, const ImageName& name)
{
    out.path(name.path);
    if (name.member != nullptr) {
        out.text("#");
        out.member(name.member);
    }
}
