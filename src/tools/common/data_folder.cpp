/*
 * Gives the folder under $XDG_DATA_HOME when that is set and absolute, else under the home
 * folder's .local/share.
 */
#include "tools/common/data_folder.h"

#include <QDir>

#include <cstdlib>

std::string UserDataFolder() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : std::string();
    if (base.empty())
        base = QDir::homePath().toStdString() + "/.local/share";
    return base + "/qentool";
}
