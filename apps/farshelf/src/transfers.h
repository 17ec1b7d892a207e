// The send and get commands, whole folders sent and fetched recursively.
#pragma once

void SendCommand();
void GetCommand();
