#pragma once

class QCoreApplication;

// The mixed run of the control API: nStreams (50) open event streams and 8 panels reading GET /api/v1/routes
// and GET /api/v1/state while a 16 x 16 scene with four 4 x 4 video walls (256 RX, 64 TX) is applied through
// the API, against the simulated installation of the apply benchmark. Measures the panels' latencies, the
// worst event-loop stall, and whether every stream got every event up to the apply's end. Prints one
// line of figures; 0 when the apply succeeded and no stream lost an event.
int RunMixed(QCoreApplication& app, int nStreams = 50);
