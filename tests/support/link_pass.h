#pragma once
// One pass of the user-interface loop over the TCP link alone.

class CCommPhysicalTCP;

// select() on what the link watches for at most waitMs, then the link handles what is ready;
// true when anything was.
bool PassLink(CCommPhysicalTCP& link, int waitMs);
