#!/usr/bin/perl
# Finishes a page that po4a translated: fills in the version and the
# homepage, as the build does for the English page, and lays the text out as
# the English source is, so that it lints as clean: no blank at a line's end,
# and text lines in fill mode broken at a blank before the 80th byte, each
# letter beyond ASCII counted as the eight bytes of its \[uXXXX] form, as
# mandoc counts it. A break never puts a blank, a dot or an apostrophe at a
# line's start, where roff would break the line or read a request. The line
# after .TP is its tag, which ends at the line's end: it stays whole, however
# long. The date in .TH loses the backslashes that po4a puts before its
# hyphens. With LANGUAGE=xx among the settings, .TH is followed by that
# language's hyphenation (groff's hyphen.xx), where groff would otherwise
# break the words by the English rules.
# Usage: finish_translation.pl SOURCE PAGE NAME=VALUE...: @NAME@ becomes VALUE.
use strict;
use warnings;

my ($source, $page, @settings) = @ARGV;
my %value = map { split(/=/, $_, 2) } @settings;
open(my $in, '<:encoding(UTF-8)', $source) or die "$source: $!\n";
open(my $out, '>:encoding(UTF-8)', $page) or die "$page: $!\n";

sub width {
    my ($text) = @_;
    return length($text) + 7 * ($text =~ tr/\x{80}-\x{10FFFF}//);
}
my $verbatim = 0;    # inside .nf/.fi, .EX/.EE or .TS/.TE, where lines stay as they are
my $tag = 0;         # the line read is the tag of a .TP
while (my $line = <$in>) {
    $line =~ s/\@(\w+)\@/exists $value{$1} ? $value{$1} : "\@$1\@"/ge;
    $line =~ s/[ \t]+$//;
    if ($line =~ /^(\.TH \S+ \S+ )(\S+)(.*)$/s) {
        my ($head, $date, $rest) = ($1, $2, $3);
        $date =~ s/\\-/-/g;
        $line = $head . $date . $rest;
        $line .= ".hla $value{LANGUAGE}\n.hpf hyphen.$value{LANGUAGE}\n" if exists $value{LANGUAGE};
    }
    my $is_tag = $tag;
    $tag = $line =~ /^\.TP\b/;
    if ($line =~ /^\.(nf|EX|TS)\b/) {
        $verbatim = 1;
    } elsif ($line =~ /^\.(fi|EE|TE)\b/) {
        $verbatim = 0;
    } elsif (!$verbatim && !$is_tag && $line !~ /^[.']/) {
        chomp $line;
        while (width($line) > 80) {
            my $cut = rindex($line, ' ', 80);
            $cut = rindex($line, ' ', $cut - 1)
                while $cut > 0 && (width(substr($line, 0, $cut)) > 80 || substr($line, $cut + 1, 1) =~ /[ .']/);
            last if $cut <= 0;
            (my $head = substr($line, 0, $cut)) =~ s/ +$//;
            print $out $head, "\n";
            $line = substr($line, $cut + 1);
        }
        $line .= "\n";
    }
    print $out $line;
}
close($out) or die "$page: $!\n";
