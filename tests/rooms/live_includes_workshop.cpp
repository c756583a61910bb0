// A file of the live room reaching into the workshop room, which live does not link: the
// build must refuse it (the test expects "No such file or directory" for the header).
#include "tools/workshop/parameter_file.h"

int LiveReachesIntoTheWorkshop() {
    return PARAMETER_FILE_VERSION;
}
