// Network start-up for the whole process.
#pragma once

// Prepares the network library; false when it cannot be used.
bool InitializeSockets();
