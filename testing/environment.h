// Sets a variable in this process's environment, on either platform.
#pragma once

void SetEnv(const char *name, const char *value);
