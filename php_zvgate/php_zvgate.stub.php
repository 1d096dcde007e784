<?php

/** @generate-class-entries */

function zvGateGetQwkHostCount(): int {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetQwkHostByIndex(int $index, mixed &$record): bool {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetQwkHostByName(string $name, mixed &$record): bool {}

function zvGateAddQwkHost(mixed $record, int $value): bool {}

function zvGateUpdateQwkHost(int $index, mixed $record): bool {}

function zvGateRemoveQwkHost(int $index): bool {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetQwkConf(string $host, int $conference, mixed &$record): bool {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetQwkHubConf(string $host, int $hubConference, mixed &$record): bool {}

function zvGateSetQwkConf(string $host, int $conference, mixed $record): bool {}

function zvGateUnsetQwkConf(string $host, int $conference): bool {}

function zvGateGetQwkHighMessage(string $host, int $conference): int|false {}

function zvGateSetQwkHighMessage(string $host, int $conference, int $mark): bool {}

function zvGateGetTaglineList(string $host, int $index): bool {}

function zvGateGetTagline(string $host, string $area, string $tagline, int $index): bool {}

function zvGateSetTagline(string $host, string $area, string $tagline): bool {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetUucpConfig(mixed &$record): bool {}

function zvGateUpdateUucpConfig(mixed $record): bool {}

function zvGateGetUucpHostCount(): int {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetUucpHost(int $index, mixed &$record): bool {}

function zvGateAddUucpHost(mixed $record, int $value): bool {}

function zvGateUpdateUucpHost(int $index, mixed $record): bool {}

function zvGateRemoveUucpHost(int $index): bool {}

function zvGateGetUucpHighMessage(int $host): int|false {}

function zvGateSetUucpHighMessage(int $host, int $mark): bool {}

function zvGateIsNewsgroupSubscribed(string $host, string $newsgroup): bool {}

function zvGateAddNewsgroup(string $host, string $newsgroup): bool {}

function zvGateRemoveNewsgroup(string $host, string $newsgroup): bool {}

function zvGateGetAutoResponseCount(): int {}

/**
 * @param string $name filled with the name when given
 * @prefer-ref $name
 */
function zvGateGetAutoResponseName(int $index, mixed &$name = UNKNOWN): string|bool|null {}

/**
 * @param string $text filled with the text when given
 * @prefer-ref $text
 */
function zvGateGetAutoResponseText(string $name, mixed &$text = UNKNOWN): string|bool {}

function zvGateSetAutoResponse(string $name, string $text): bool {}

function zvGateRemoveAutoResponse(string $name): bool {}

function zvGateGetMailingListCount(): int {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetMailingList(int $index, mixed &$record): bool {}

function zvGateAddMailingList(mixed $record, int $value): bool {}

function zvGateUpdateMailingList(int $index, mixed $record): bool {}

function zvGateRemoveMailingList(int $index): bool {}

function zvGateGetHostTranslateCount(int $host): int|false {}

/**
 * @param array $record replaced by the record's array when the call succeeds
 * @prefer-ref $record
 */
function zvGateGetHostTranslate(int $host, int $index, mixed &$record): bool {}

function zvGateAddHostTranslate(int $host, mixed $record, int $value): bool {}

function zvGateUpdateHostTranslate(int $host, int $index, mixed $record): bool {}

function zvGateRemoveHostTranslate(int $host, int $index): bool {}
