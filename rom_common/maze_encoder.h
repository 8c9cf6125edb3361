// The encoder of the compressed maze stream arrives here.
#pragma once
