// "Add network port…" on COM CONFIGURE: the address of a serial device server typed in
// (tcp://HOST:PORT or rfc2217://HOST:PORT), checked, listed in "COM SELECT", selected and
// remembered for the next runs. Opening it is still "Configure"'s job.
#pragma once

#include <string>

class QWidget;

void AddNetworkPortButton(QWidget *comPanel);
// Lists device in "COM SELECT", selects it and remembers it: "" or why it cannot be.
std::string ChooseNetworkPort(const std::string &device);
