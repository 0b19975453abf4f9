# The compiled core: the package's functions are its interface; these names are internal.
from typing import Any

def __getattr__(name: str) -> Any: ...
