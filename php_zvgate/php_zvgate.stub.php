<?php

/** @generate-class-entries */

function zvGateGetQwkHostCount(): int {}

function zvGateRemoveQwkHost(int $index): bool {}

function zvGateUnsetQwkConf(string $host, int $conference): bool {}

function zvGateGetQwkHighMessage(string $host, int $conference): int|false {}

function zvGateSetQwkHighMessage(string $host, int $conference, int $mark): bool {}

function zvGateGetTaglineList(string $host, int $index): bool {}

function zvGateGetTagline(string $host, string $area, string $tagline, int $index): bool {}

function zvGateSetTagline(string $host, string $area, string $tagline): bool {}

function zvGateGetUucpHostCount(): int {}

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

function zvGateRemoveMailingList(int $index): bool {}

function zvGateGetHostTranslateCount(int $host): int|false {}

function zvGateRemoveHostTranslate(int $host, int $index): bool {}
