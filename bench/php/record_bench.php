<?php
// A record to a PHP array and back: the module's zvGateGetUucpHost and
// zvGateUpdateUucpHost over the stand-in gateway (which only copies the
// record) against the same conversion in plain PHP with unpack and pack.
//   php -n -d extension=php_zvgate.so record_bench.php verify LOGFILE
//       checks that both sides give the same array and the same bytes (the
//       stand-in must log to LOGFILE: ZVGATE_LOG);
//   php -n -d extension=php_zvgate.so record_bench.php measure [ROUNDS]
//       prints the calls per second of both, round by round alternating.

const UNPACK = 'Z12Name/Z72Administrator/Z64Domain/Z64SiteName/lAttachmentSizeLimit/lDeleteFiles/'
    . 'lAllowNewsRequests/Z260SpoolPath/Z260AdditionalSpoolPath/ldwHostFlags/lEmailConference/lHostType';
const PACK = 'a12a72a64a64llla260a260lllx12';
// Calls per second the module is to reach, as a multiple of plain PHP's.
const GOAL = 2.0;

function sample(): array
{
    return [
        'Name' => 'uunet', 'Administrator' => 'postmaster@example.org', 'Domain' => 'example.org',
        'SiteName' => 'example', 'AttachmentSizeLimit' => 1048576, 'DeleteFiles' => 1, 'AllowNewsRequests' => 0,
        'SpoolPath' => 'C:\\ZELVANE\\SPOOL\\UUNET', 'AdditionalSpoolPath' => '', 'dwHostFlags' => 0x11,
        'EmailConference' => 3, 'HostType' => -2,
    ];
}

function plainPack(array $r): string
{
    return pack(PACK, $r['Name'], $r['Administrator'], $r['Domain'], $r['SiteName'], $r['AttachmentSizeLimit'],
        $r['DeleteFiles'], $r['AllowNewsRequests'], $r['SpoolPath'], $r['AdditionalSpoolPath'], $r['dwHostFlags'],
        $r['EmailConference'], $r['HostType']);
}

function fail(string $why): void
{
    fwrite(STDERR, "record benchmark: $why\n");
    exit(1);
}

function verify(string $log): void
{
    $bytes = plainPack(sample());
    if (strlen($bytes) !== 768) fail('the packed record is not 768 bytes');
    if (!zvGateAddUucpHost(sample(), 0)) fail('zvGateAddUucpHost failed');
    $ours = [];
    if (!zvGateGetUucpHost(0, $ours)) fail('zvGateGetUucpHost failed');
    if ($ours !== unpack(UNPACK, $bytes)) fail('the two arrays differ: ' . var_export($ours, true));
    @unlink($log);
    if (!zvGateUpdateUucpHost(0, $ours)) fail('zvGateUpdateUucpHost failed');
    preg_match('/^GateUpdateUucpHost\(0, ([0-9a-f]+)\)$/m', (string)@file_get_contents($log), $match);
    if (($match[1] ?? '') !== bin2hex($bytes)) fail('the two records differ');
    echo "record benchmark: both sides give the same array and the same 768 bytes\n";
}

// Seconds per call of $run over $calls calls.
function timed(callable $run, int $calls): float
{
    $start = hrtime(true);
    $run($calls);
    return (hrtime(true) - $start) / 1e9 / $calls;
}

function row(string $name, array $ours, array $theirs): void
{
    $cell = function (array $speeds) {
        sort($speeds);
        $n = count($speeds);
        $median = $n % 2 ? $speeds[intdiv($n, 2)] : ($speeds[$n / 2 - 1] + $speeds[$n / 2]) / 2;
        return [sprintf('%.0f (%.0f-%.0f)', $median, $speeds[0], $speeds[$n - 1]), $median];
    };
    [$o, $om] = $cell($ours);
    [$t, $tm] = $cell($theirs);
    $ratio = $om / $tm;
    printf("%-38s %-22s %-22s %5.2fx  goal >= %.2f %s\n", $name, $o, $t, $ratio, GOAL, $ratio >= GOAL ? 'met' : 'NOT MET');
}

function measure(int $rounds): void
{
    zvGateAddUucpHost(sample(), 0);
    $bytes = plainPack(sample());
    $record = [];
    zvGateGetUucpHost(0, $record);
    $sides = [
        'read: record to array' => [
            function (int $n) { $r = []; for ($i = 0; $i < $n; ++$i) zvGateGetUucpHost(0, $r); },
            function (int $n) use ($bytes) { for ($i = 0; $i < $n; ++$i) $r = unpack(UNPACK, $bytes); },
        ],
        'write: array to record' => [
            function (int $n) use ($record) { for ($i = 0; $i < $n; ++$i) zvGateUpdateUucpHost(0, $record); },
            function (int $n) use ($record) { for ($i = 0; $i < $n; ++$i) $b = plainPack($record); },
        ],
    ];
    echo "\nUucpHost record <-> PHP array against plain PHP unpack/pack (calls per second)\n";
    printf("%-38s %-22s %-22s %6s  %s\n", 'workload', 'ours median (min-max)', 'anchor median (min-max)', 'ratio', 'goal');
    foreach ($sides as $name => $pair) {
        // Calls that fill about 0.2 s, found once per side.
        $calls = [];
        foreach ($pair as $k => $run) $calls[$k] = max(1000, (int)(0.2 / timed($run, 2000)));
        $speeds = [[], []];
        for ($round = 0; $round < $rounds; ++$round) {
            foreach ($pair as $k => $run) $speeds[$k][] = 1 / timed($run, $calls[$k]);
        }
        row($name, $speeds[0], $speeds[1]);
    }
}

$mode = $argv[1] ?? 'measure';
if ($mode === 'verify') verify($argv[2] ?? fail('verify needs the log file'));
else measure(max(1, (int)($argv[2] ?? 5)));
