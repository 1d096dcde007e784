<?php

/** @generate-class-entries */

function php_zvGetLastError(): int {}

function php_zvDateText(mixed $time, string $picture = UNKNOWN, int $flags = 0): string|false {}

function php_zvTimeText(mixed $time, string $picture = UNKNOWN, int $flags = 2): string|false {}

/**
 * @prefer-ref $time
 * @prefer-ref $result
 */
function php_zvFileTimeToLocalUnix(mixed &$time, mixed &$result = UNKNOWN): int|false {}

function php_zvFileTimeToUnix(mixed $time): int|false {}

function php_zvUnixToFileTime(int $seconds): array|false {}

function php_zvCopyFile(string $source, string $target): bool {}

function php_zvFileSize(string $name): int|false {}

function php_zvTestFullFileRec(mixed $record): bool {}

function php_zvTestStream(): bool {}

function php_zvTestFunc(mixed ...$arguments): ?bool {}
