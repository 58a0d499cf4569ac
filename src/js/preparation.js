// preparation
