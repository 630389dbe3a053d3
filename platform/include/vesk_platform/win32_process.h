// Declared by the stand-in that implements this part of the API.
#pragma once
